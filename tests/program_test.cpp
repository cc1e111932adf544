// The program's command line: what it accepts, and the one-line reasons for
// what it refuses; and where --screens default finds its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "CommandLine.h"
#include "DefaultScreens.h"

namespace lumora::app {
namespace {

// Puts "lumora" in front as argv[0], so the words given arrive at argv[1] onward as they would
// from a real command line. The vector is taken by value, so the insert never touches the caller's
// list.
bool Parse(std::vector<const char*> words, Options& options, std::string& error)
{
    words.insert(words.begin(), "lumora");
    // words.data() stays valid only while this local vector lives, which covers the whole call.
    return ParseCommandLine(static_cast<int>(words.size()), words.data(), options, error);
}

// One command line that uses each option in both spellings, spaced ("--driver plover") and joined
// ("--port=pts/3"), followed by a run of actions. The test checks that every value is read and
// that the actions keep their order.
TEST(CommandLine, ReadsOptionsThenActionsInOrder)
{
    Options o;
    std::string error;
    // Traced values: "0x64" for brightness is hexadecimal 100, and "40x2" splits into 40 columns
    // by 2 rows. The C++ literal "Hi\\x21\\\\" is the text Hi\x21\\, which the parser decodes to
    // "Hi!\". Char takes an index and then eight bitmap bytes (0x1F, 0 to 5, 31).
    ASSERT_TRUE(Parse({"--driver",
                       "plover",
                       "--port=pts/3",
                       "--size",
                       "40x2",
                       "--contrast",
                       "30",
                       "--brightness=0x64",
                       "--serial-option",
                       "1",
                       "--model",
                       "LK204",
                       "--profile",
                       "lab",
                       "--setting",
                       "DebounceTime=30",
                       "--setting",
                       "MirageFont=Courier New",
                       "clear",
                       "write",
                       "1",
                       "5",
                       "Hi\\x21\\\\",
                       "char",
                       "3",
                       "0x1F",
                       "0",
                       "1",
                       "2",
                       "3",
                       "4",
                       "5",
                       "31",
                       "marquee",
                       "0",
                       "2",
                       "250",
                       "news",
                       "unmarquee",
                       "gpo",
                       "2",
                       "on",
                       "wait",
                       "100",
                       "input",
                       "0",
                       "info"},
                      o, error))
        << error;
    EXPECT_EQ(o.driver, "plover");
    EXPECT_EQ(o.port, "pts/3");
    EXPECT_EQ(o.size, std::make_pair(40, 2));
    EXPECT_EQ(o.contrast, 30);
    EXPECT_EQ(o.brightness, 100);
    EXPECT_EQ(o.serialOption, 1);
    EXPECT_EQ(o.model, "LK204");
    EXPECT_EQ(o.profile, "lab");
    ASSERT_EQ(o.settings.size(), 2u);
    // A setting whose value is all digits is stored as an int; "Courier New" contains a space and
    // stays a string, spaces kept.
    EXPECT_EQ(std::get<int>(o.settings[0].value), 30);
    EXPECT_EQ(std::get<std::string>(o.settings[1].value), "Courier New");

    using K = Action::Kind;
    // Only the kinds are collected here, so one comparison shows both the set of actions and their
    // order.
    std::vector<K> kinds;
    for (const Action& a : o.actions) kinds.push_back(a.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Clear, K::Write, K::Char, K::Marquee, K::Unmarquee, K::Gpo, K::Wait, K::Input,
                                     K::Info}));
    EXPECT_EQ(o.actions[1].text, "Hi!\\");
    EXPECT_EQ(o.actions[2].index, 3);
    // The bitmap accepts hex (0x1F) and decimal (31) for the same value. bitmap[7] is the eighth
    // byte, so char consumes exactly eight bytes after its index.
    EXPECT_EQ(o.actions[2].bitmap[0], 0x1F);
    EXPECT_EQ(o.actions[2].bitmap[7], 31);
    // For "marquee 0 2 250 news" the second and third arguments become shift and ms; the last word
    // is the text.
    EXPECT_EQ(o.actions[3].shift, 2);
    EXPECT_EQ(o.actions[3].ms, 250);
    // actions[5] is the gpo from "gpo 2 on": the word "on" sets the flag.
    EXPECT_TRUE(o.actions[5].on);
}

// Each case is parsed into fresh Options. The reason only has to appear somewhere in the error, so
// the message may add context around it. A missing driver is reported before anything else, even
// when actions are present, and a driver with options but no action is refused too.
TEST(CommandLine, RefusesWhatItCannotUse)
{
    const struct {
        std::vector<const char*> words;
        const char* reason;
    } cases[] = {
        {{}, "no driver given"},
        {{"clear"}, "no driver given"},
        {{"--driver", "heron"}, "no action given"},
        {{"--driver", "heron", "--port", "COM2", "--contrast", "40"}, "no action given"},
        {{"--driver"}, "--driver needs a value"},
        {{"--driver", "plover", "--colour", "red"}, "unknown option '--colour'"},
        {{"--driver", "plover", "--size", "20"}, "--size takes COLSxROWS"},
        {{"--driver", "plover", "--size", "41x4"}, "--size columns must be a whole number from 1 to 40"},
        {{"--driver", "plover", "--size", "20x5"}, "--size rows must be a whole number from 1 to 4"},
        {{"--driver", "plover", "--contrast", "101"}, "--contrast must be a whole number from 0 to 100"},
        {{"--driver", "plover", "--contrast", "5%"}, "not '5%'"},
        {{"--driver", "plover", "--setting", "=3"}, "--setting takes NAME=VALUE"},
        {{"--driver", "plover", "blink"}, "unknown action 'blink'"},
        {{"--driver", "plover", "write", "0", "0"}, "action 'write' needs 3 arguments"},
        {{"--driver", "plover", "write", "x", "0", "t"}, "write ROW must be a whole number"},
        {{"--driver", "plover", "write", "0", "40", "t"}, "write COL must be a whole number from 0 to 39"},
        {{"--driver", "plover", "write", "0", "0", "cut \\x4"}, "needs two hexadecimal digits"},
        {{"--driver", "plover", "write", "0", "0", "end\\"}, "unknown escape"},
        {{"--driver", "plover", "char", "8", "0", "0", "0", "0", "0", "0", "0", "0"}, "char INDEX"},
        {{"--driver", "plover", "char", "0", "0", "0", "0", "0", "0", "0", "0", "256"}, "char B7"},
        {{"--driver", "plover", "marquee", "0", "0", "100", "t"}, "marquee SHIFT"},
        {{"--driver", "plover", "gpo", "1", "maybe"}, "gpo takes on or off"},
        {{"--driver", "plover", "wait", "-1"}, "wait MS"},
        {{"--driver", "plover", "wait", " 5"}, "wait MS"},
    };
    // Fresh Options and error for each case, so no case sees another's leftovers.
    for (const auto& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.words, o, error)) << c.reason;
        // find rather than equality: the check is that the reason is present, not that it is the
        // whole line.
        EXPECT_NE(error.find(c.reason), std::string::npos) << "said: " << error << "\nexpected: " << c.reason;
    }
}

// --help alone succeeds without the driver and action that every other command line needs.
TEST(CommandLine, HelpNeedsNothingElse)
{
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    // Usage() must list the write action's argument names.
    EXPECT_NE(std::string(Usage()).find("write ROW COL TEXT"), std::string::npos);
}

// A service passes its settings' model as --model=MODEL: an empty one is the
// driver's default model, as if none were given.
TEST(CommandLine, AnEmptyModelIsNone)
{
    Options o;
    std::string error;
    // A later --model= overrides the earlier LK204: the last occurrence wins, and an empty value
    // clears the optional.
    ASSERT_TRUE(Parse({"--driver", "heron", "--model", "LK204", "--model=", "info"}, o, error)) << error;
    EXPECT_FALSE(o.model.has_value());
}

// So is an empty screens file (--screens= from the service's SCREENS=): the
// server serves clients alone.
TEST(CommandLine, AnEmptyScreensFileIsNone)
{
    Options o;
    std::string error;
    // The empty --screens= comes after --screens default and clears it, so the order of the words
    // decides.
    ASSERT_TRUE(Parse({"--driver", "heron", "serve", "--screens", "default", "--screens="}, o, error)) << error;
    EXPECT_FALSE(o.screens.has_value());
    Options off;
    // With --listen off and no screens file, serve would have no client at all, and the line is
    // refused.
    EXPECT_FALSE(Parse({"--driver", "heron", "serve", "--listen", "off", "--screens="}, off, error));
    EXPECT_NE(error.find("--listen off leaves serve nothing to show"), std::string::npos) << error;
}

// --version ends the options wherever it stands, like --help, and prints the
// project's version.
TEST(CommandLine, VersionNeedsNothingElse)
{
    // The second command line has --version between --driver and clear. The actions stay empty,
    // which shows reading stops at --version.
    for (const std::vector<const char*>& words :
         {std::vector<const char*>{"--version"}, {"--driver", "plover", "--version", "clear"}}) {
        Options o;
        std::string error;
        ASSERT_TRUE(Parse(words, o, error)) << error;
        EXPECT_TRUE(o.version);
        EXPECT_TRUE(o.actions.empty());
    }
    // The exact text: program name, a space, the version macro's text and one trailing newline.
    EXPECT_STREQ(VersionText(), "lumora " LUMORA_EXPECTED_VERSION "\n");
}

TEST(CommandLine, TextAfterTheActionsMayLookLikeAnOption)
{
    Options o;
    std::string error;
    // "--help" lands in write's TEXT slot, so it is taken as text and never read as the option.
    ASSERT_TRUE(Parse({"--driver", "plover", "write", "0", "0", "--help"}, o, error)) << error;
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.actions[0].text, "--help");
}

// serve comes last; its options may stand before the actions or after it.
TEST(CommandLine, ReadsServeAndWhereItListens)
{
    // Each case gives the host, port and action count expected. The count includes serve itself,
    // which must come last.
    const struct {
        std::vector<const char*> words;
        std::string host;
        int port;
        size_t actions;
    } cases[] = {
        {{"--driver", "heron", "serve"}, "127.0.0.1", 13666, 1},  // the default
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1:13667"}, "127.0.0.1", 13667, 1},
        {{"--driver", "heron", "--listen", "0.0.0.0:13666", "serve"}, "0.0.0.0", 13666, 1},
        {{"--driver", "heron", "serve", "--listen=localhost:0"}, "localhost", 0, 1},
        {{"--driver", "heron", "serve", "--listen", "[::1]:13668"}, "::1", 13668, 1},
        {{"--driver", "heron", "serve", "--listen", "[fe80::1%eth0]:65535"}, "fe80::1%eth0", 65535, 1},
        {{"--driver", "heron", "serve", "--listen", "13669"}, "127.0.0.1", 13669, 1},           // the port alone
        {{"--driver", "heron", "--listen", "1", "serve", "--listen", "2"}, "127.0.0.1", 2, 1},  // the last says
        {{"--driver", "heron", "clear", "write", "0", "0", "Hi", "serve"}, "127.0.0.1", 13666, 3},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.words, o, error)) << c.host << ": " << error;
        const ListenAddress address = o.listen.value_or(ListenAddress{});
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port) << c.host;
        ASSERT_EQ(o.actions.size(), c.actions) << c.host;
        EXPECT_EQ(o.actions.back().kind, Action::Kind::Serve) << c.host;
    }
}

// --key BYTE=NAME: the byte as the character itself or as a number; a
// single digit is the character, and '=' may be bound too.
TEST(CommandLine, ReadsServesKeyBindingsInOrder)
{
    Options o;
    std::string error;
    // Each BYTE form traced: "A" and "0x41" both give 65, "66" gives 'B', and the single digit "7"
    // is the character '7', not byte 7. "==Escape" splits at its second '='. Duplicates for one
    // byte are kept, in order, and --key may appear before or after serve.
    ASSERT_TRUE(Parse({"--driver", "heron", "--key", "A=Select", "serve", "--key", "0x41=Up", "--key=66=Enter", "--key",
                       "7=Down", "--key", "==Escape", "--key", "0x00=Left", "--key", "255=F1"},
                      o, error))
        << error;
    std::vector<std::pair<int, std::string>> keys;
    for (const KeyBinding& key : o.keys) keys.emplace_back(key.byte, key.name);
    EXPECT_EQ(
        keys,
        (std::vector<std::pair<int, std::string>>{
            {'A', "Select"}, {'A', "Up"}, {'B', "Enter"}, {'7', "Down"}, {'=', "Escape"}, {0, "Left"}, {255, "F1"}}));
}

// Refusals that concern serve and its options; each error must contain the given reason.
TEST(CommandLine, RefusesServeOptionsItCannotUse)
{
    const std::string listen = "--listen takes [HOST:]PORT";
    const std::string key = "--key takes BYTE=NAME";
    // 65 characters, one more than the 64 a key name may hold.
    const std::string longName = "A=" + std::string(65, 'k');  // a name of at most 64 characters
    const struct {
        std::vector<const char*> words;
        std::string reason;
    } cases[] = {
        // serve runs until it is stopped: nothing can follow it.
        {{"--driver", "heron", "serve", "clear"}, "'serve' must be the last action"},
        {{"--driver", "heron", "serve", "--listen", "1", "info"}, "'serve' must be the last action"},
        {{"--driver", "heron", "serve", "serve"}, "'serve' must be the last action"},
        // Its options without it.
        {{"--driver", "heron", "--listen", "1", "clear"}, "--listen is for the action 'serve'"},
        {{"--driver", "heron", "--key", "A=Up", "clear"}, "--key is for the action 'serve'"},
        {{"--driver", "heron", "clear", "--listen", "1"}, "unknown action '--listen'"},
        {{"--driver", "heron", "serve", "--listen"}, "--listen needs a value"},
        {{"--driver", "heron", "serve", "--key"}, "--key needs a value"},
        // Ports and addresses.
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1:65536"}, listen},
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1:-1"}, listen},
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1:"}, listen},
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1:0x50"}, listen},
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1: 80"}, listen},
        {{"--driver", "heron", "serve", "--listen", "127.0.0.1:http"}, listen},
        {{"--driver", "heron", "serve", "--listen", ":80"}, listen},
        {{"--driver", "heron", "serve", "--listen", "[::1]80"}, listen},
        {{"--driver", "heron", "serve", "--listen", "[::1]"}, listen},
        {{"--driver", "heron", "serve", "--listen", "[]:80"}, listen},
        {{"--driver", "heron", "serve", "--listen", "my host:80"}, listen},
        {{"--driver", "heron", "serve", "--listen", ""}, listen},
        // Key bindings.
        {{"--driver", "heron", "serve", "--key", "A"}, key},
        {{"--driver", "heron", "serve", "--key", "A="}, key},
        {{"--driver", "heron", "serve", "--key", "=Up"}, key},
        {{"--driver", "heron", "serve", "--key", "AB=Up"}, key},
        {{"--driver", "heron", "serve", "--key", "256=Up"}, key},
        {{"--driver", "heron", "serve", "--key", "-1=Up"}, key},
        {{"--driver", "heron", "serve", "--key", "0x1G=Up"}, key},
        {{"--driver", "heron", "serve", "--key", "A=Two words"}, key},
        {{"--driver", "heron", "serve", "--key", "A=Up\tDown"}, key},
        {{"--driver", "heron", "serve", "--key", "A=\xC3\xA9"}, key},  // one word, but not plain ASCII
        {{"--driver", "heron", "serve", "--key", longName.c_str()}, key},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        // The last word is printed with a failure because it usually names the case.
        EXPECT_FALSE(Parse(c.words, o, error)) << c.reason << " (" << c.words.back() << ")";
        EXPECT_NE(error.find(c.reason), std::string::npos) << "said: " << error << "\nexpected: " << c.reason;
    }
}

// --screens default takes the first place that holds a file; any other value
// is a file's name as it is; with no file in any place, one line names them
// all.
TEST(DefaultScreensFile, IsTheFirstPlaceThatHoldsAFile)
{
    // The folder is wiped first, so leftovers from an earlier run cannot change which places hold
    // a file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumora-default-screens-test";
    std::filesystem::remove_all(folder);
    // A directory named like a .toml file, which must be skipped because it is not a regular file.
    std::filesystem::create_directories(folder / "a-folder.toml");
    const std::string first = (folder / "first.toml").string(), second = (folder / "second.toml").string();
    const std::string missing = (folder / "missing.toml").string(), aFolder = (folder / "a-folder.toml").string();
    // Empty files are enough: only whether a file exists is looked at.
    std::ofstream(first) << "";
    std::ofstream(second) << "";
    const struct {
        std::string given;
        std::vector<std::string> places;
        std::string path;  // empty: none found
    } cases[] = {
        {"default", {missing, second, first}, second},
        {"default", {aFolder, first}, first},  // a folder of that name is no file
        {"screens.toml", {first}, "screens.toml"},
        {"./default", {first}, "./default"},
        {"Default", {first}, "Default"},  // the word alone, as written
        {"default", {missing, aFolder}, ""},
        {"default", {}, ""},
    };
    for (const auto& c : cases) {
        // "(unchanged)" is a marker: on failure the output path must keep whatever it held.
        std::string path = "(unchanged)", error;
        EXPECT_EQ(ResolveScreensFile(c.given, c.places, path, error), !c.path.empty()) << c.given << ": " << error;
        if (!c.path.empty()) {
            EXPECT_EQ(path, c.path) << c.given;
            continue;
        }
        EXPECT_EQ(path, "(unchanged)");
        // rfind with position 0 matches only at the start, so this is a prefix check.
        EXPECT_EQ(error.rfind("--screens default: there is no default screens file", 0), 0u) << error;
        for (const std::string& place : c.places) EXPECT_NE(error.find(place), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::filesystem::remove_all(folder);
}

// The build puts the default file beside the program (and this test, in the
// same bin/): a build tree's lumora finds it first.
TEST(DefaultScreensFile, TheBuildPutsItBesideTheProgram)
{
    // Relies on screens.toml sitting in the same bin/ folder as this test binary, as the first of
    // the default places.
    const std::vector<std::string> places = DefaultScreensPlaces();
    ASSERT_FALSE(places.empty());
    const std::filesystem::path first = places.front();
    EXPECT_EQ(first.filename(), "screens.toml");
    EXPECT_TRUE(std::filesystem::is_regular_file(first)) << first;
    std::string path, error;
    // "default" resolves to the first place, which exists as a regular file, as checked just
    // above.
    EXPECT_TRUE(ResolveScreensFile("default", places, path, error)) << error;
    EXPECT_EQ(path, places.front());
}

}  // namespace
}  // namespace lumora::app
