/*
 * Checks what a builder gets from AbstractBuilder when it overrides just the position and message
 * hooks. The reporting tests drive one MinimalBuilder and read back the last message, together
 * with the range that was current when it arrived. The refusal tests hand a small lambda to a
 * helper that creates a new builder, makes the one call and returns the exception text, so no
 * state carries over from one refused operation to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/parser/abstract_builder.h"
#include "model/parser/not_supported_exception.h"

namespace {

using QAMO::AbstractBuilder;
using QAMO::NotSupportedException;

// The smallest builder: only what every builder must implement itself.
class MinimalBuilder : public AbstractBuilder {
  public:
    std::string lastError;
    // Copied from position inside handleError, so it keeps the range of the last error even after
    // setPosition moves on.
    QAMO::position_t lastErrorRange;
    std::string lastWarning;

    void addPosition(uint32_t, uint32_t, uint32_t, const std::string&) override {}
    void handleError(const std::string& message) override {
        lastError = message;
        lastErrorRange = position;
    }
    void handleWarning(const std::string& message) override { lastWarning = message; }
};

// Takes a plain function pointer, so the lambdas passed in must not capture anything. A call that
// returns normally yields the marker text below, which equals none of the expected messages and so
// fails the comparison.
std::string notSupportedMessage(void (*call)(AbstractBuilder&)) {
    MinimalBuilder builder;
    try {
        call(builder);
    } catch (const NotSupportedException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(AbstractBuilder, ReportsBeforeAnyPositionAtTheDefaultRange) {
    MinimalBuilder builder;
    builder.reportError("%s has no member named %s", "s", "x");
    EXPECT_EQ("s has no member named x", builder.lastError);
    // With no setPosition call before the report, the range spans the full 32-bit span, from 0 to
    // 4294967295.
    EXPECT_EQ(0u, builder.lastErrorRange.start);
    EXPECT_EQ(4294967295u, builder.lastErrorRange.end);

    builder.setPosition(4, 9);
    builder.reportWarning("%d%%", 5);
    EXPECT_EQ("5%", builder.lastWarning);
    builder.reportError("again");
    EXPECT_EQ(QAMO::position_t(4, 9), builder.lastErrorRange);
}

TEST(AbstractBuilder, CutsMessagesTo255Characters) {
    MinimalBuilder builder;
    // The formatted text would be 300 characters plus the exclamation mark, 301 in all. The cut
    // keeps the first 255, so the mark is lost as well.
    std::string longText(300, 'x');
    builder.reportError("%s!", longText.c_str());
    EXPECT_EQ(std::string(255, 'x'), builder.lastError);
}

// These members must stay callable on a builder that knows no names: queries answer false, and
// done and abandon return without throwing.
TEST(AbstractBuilder, AnswersNameQueriesWithFalse) {
    MinimalBuilder builder;
    EXPECT_FALSE(builder.isType("int"));
    EXPECT_FALSE(builder.isType("T"));
    EXPECT_FALSE(builder.isLocation("A"));
    EXPECT_NO_THROW(builder.done());
    EXPECT_NO_THROW(builder.abandon(QAMO::ParserBuilder::OpenConstruct::block));
}

// The whole message is compared, so the method name inside it must match letter for letter,
// unusual spellings included.
TEST(AbstractBuilder, RefusesConstructOperationsByName) {
    EXPECT_EQ("exprNar is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.exprNar(1); }));
    EXPECT_EQ("declInitialieserList is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.declInitialieserList(2); }));
    EXPECT_EQ("procBegin is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.procBegin("P"); }));
    EXPECT_EQ("breakStatement is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.breakStatement(); }));
    EXPECT_EQ("blockBegin is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.blockBegin(); }));
    EXPECT_EQ("blockEnd is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.blockEnd(); }));
    EXPECT_EQ("process is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.process("P"); }));
    EXPECT_EQ("typeDuplicate is not supported",
              notSupportedMessage([](AbstractBuilder& b) { b.typeDuplicate(); }));
}

// Unlike the operations above, these carry the method name alone, without the "is not supported"
// ending.
TEST(AbstractBuilder, RefusesPropertyAndPriorityOperationsByBareName) {
    EXPECT_EQ("property", notSupportedMessage([](AbstractBuilder& b) { b.property(QAMO::EF); }));
    EXPECT_EQ("beforeUpdate", notSupportedMessage([](AbstractBuilder& b) { b.beforeUpdate(); }));
    EXPECT_EQ("afterUpdate", notSupportedMessage([](AbstractBuilder& b) { b.afterUpdate(); }));
    EXPECT_EQ("incProcPriority",
              notSupportedMessage([](AbstractBuilder& b) { b.incProcPriority(); }));
    EXPECT_EQ("incChanPriority",
              notSupportedMessage([](AbstractBuilder& b) { b.incChanPriority(); }));
    EXPECT_EQ("chanPriority", notSupportedMessage([](AbstractBuilder& b) { b.chanPriority(); }));
    EXPECT_EQ("procPriority", notSupportedMessage([](AbstractBuilder& b) { b.procPriority("P"); }));
    EXPECT_EQ("defaultChanPriority",
              notSupportedMessage([](AbstractBuilder& b) { b.defaultChanPriority(); }));
}

}  // namespace
