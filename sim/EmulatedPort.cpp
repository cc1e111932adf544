/*
 * Registers a named virtual port whose writes go to the emulator's Receive and whose reads take
 * what the emulator has sent to the host. The port stays registered for the object's lifetime.
 */
#include "EmulatedPort.h"

#include "lumora/Host.h"

namespace lumora::sim {

namespace {

void WriteToEmulator(void* context, const unsigned char* bytes, unsigned int count)
{
    static_cast<Emulator*>(context)->Receive(bytes, count);
}

unsigned int ReadFromEmulator(void* context, unsigned char* buffer, unsigned int size)
{
    return static_cast<unsigned int>(static_cast<Emulator*>(context)->TakeSentToHost(buffer, size));
}

}  // namespace

EmulatedPort::EmulatedPort(Emulator& emulator, std::string name) : emulator_(emulator), name_(std::move(name))
{
    const VirtualPort port{&emulator_, WriteToEmulator, ReadFromEmulator};
    // A nonzero return counts as registered, and only then does the destructor unregister the
    // name.
    registered_ = RegisterVirtualPort(name_.c_str(), &port) != 0;
}

EmulatedPort::~EmulatedPort()
{
    if (registered_) UnregisterVirtualPort(name_.c_str());
}

}  // namespace lumora::sim
