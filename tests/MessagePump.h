#pragma once

#include <functional>
#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (one message, or none when none is waiting).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop, as the running program does, until `done` holds or the time (10 s unless
// given) has passed; whether it came to hold. Lets a test wait for what reaches the program as
// messages (a dialog's answer).
inline bool runMessagesUntil(const std::function<bool()>& done, juce::uint32 milliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + milliseconds;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(5);
    }

    return true;
}
