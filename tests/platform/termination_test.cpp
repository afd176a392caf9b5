#include "zettory/platform/termination.h"

#include <csignal>

#include <poll.h>

#include <gtest/gtest.h>

namespace {

using zt::platform::TerminationSignals;

TEST(TerminationSignals, EachEndSignalIsNotedAndTheProgramGoesOn) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // What handled it before comes back afterwards.
        ASSERT_NE(std::signal(signal, SIG_IGN), SIG_ERR);
        {
            TerminationSignals signale;
            EXPECT_FALSE(signale.take());
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_EQ(::raise(signal), 0);
            pollfd p{signale.fileDescriptor(), POLLIN, 0};
            EXPECT_EQ(::poll(&p, 1, 0), 1);
            EXPECT_TRUE(signale.take());
            EXPECT_FALSE(signale.take());
            EXPECT_THROW(TerminationSignals(), std::logic_error);
        }
        struct sigaction nun {};
        ::sigaction(signal, nullptr, &nun);
        EXPECT_EQ(nun.sa_handler, SIG_IGN);
        std::signal(signal, SIG_DFL);
    }
}

}  // namespace
