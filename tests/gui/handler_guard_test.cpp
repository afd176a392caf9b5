/*
 * Checks that imHandler runs a handler's body and shows a RangeError's own text as a message. Any
 * other thrown value becomes a fixed general message. After either failure, later handlers still
 * run.
 */
#include "zettory/gui/handler_guard.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "zettory/platform/automation.h"
#include "zettory/platform/ui.h"
#include "zettory/test/recording_ui.h"

namespace {

TEST(HandlerGuard, AFailureIsShownAndDoesNotLeaveTheHandler) {
    auto ui = std::make_shared<zt::platform::RecordingUi>();
    zt::platform::setUi(ui);
    zt::gui::imHandler([] { throw zt::automation::RangeError("Bereich"); });
    zt::gui::imHandler([] { throw 42; });
    bool gelaufen = false;
    zt::gui::imHandler([&] { gelaufen = true; });
    zt::platform::setUi(nullptr);

    EXPECT_TRUE(gelaufen);
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[0], "Bereich");
    EXPECT_EQ(ui->messages()[1], "Ein unerwarteter Fehler ist aufgetreten.");
}

}  // namespace
