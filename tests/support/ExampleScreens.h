// The screens file that docs/screens.md shows, word for word: the suites that
// read, lay out and serve it take it from here.
#pragma once

namespace lumora::test {

constexpr const char* kExampleScreens = R"([[screen]]
name = "System"
rows = [
  "{host:11} {time %H:%M:%S}",
  "CPU {cpu:3}% {bar cpu}",
  "Mem {mem:3}% {bar mem}",
  "Load {load} Up {uptime}",
]

[[screen]]
name = "Network"
rows = [
  "{title Network}",
  "In  {net.rx}/s",
  "Out {net.tx}/s",
  "Disk / {disk /:3}% used",
]

[[screen]]
name = "Clock"
rows = ["{big time %H:%M}"]
)";

}  // namespace lumora::test
