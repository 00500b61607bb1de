// Content numbers are checked against the type they fill, at the edges of its range, where
// a double that looks in range converts to a value out of it.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "engine/assets/fields.h"

namespace {
class Ctx : public FieldContext {
public:
    std::string failed;
    bool Fail(const std::string& what) override {
        failed = what;
        return false;
    }
    void DeferObject(const std::string&, std::function<std::string(GameObject*)>) override {}
    const GameObject* Template(const std::string&) override { return nullptr; }
};
}  // namespace

TEST(FieldNumbers, WholeNumbersWrittenAsFloatsAreCheckedAtTheEdgesOfTheRange) {
    struct Case {
        const char* text;
        long long lo, hi;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"2147483647.0", INT_MIN, INT_MAX, true, INT_MAX},
        {"-2147483648.0", INT_MIN, INT_MAX, true, INT_MIN},
        {"2147483648.0", INT_MIN, INT_MAX, false, 0},
        {"-2147483649.0", INT_MIN, INT_MAX, false, 0},
        // 2^63: the nearest double to LLONG_MAX, one past it
        {"9223372036854775807.0", LLONG_MIN, LLONG_MAX, false, 0},
        {"-9223372036854775808.0", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
        {"4611686018427387904.0", LLONG_MIN, LLONG_MAX, true, 4611686018427387904LL},  // 2^62
        {"1e300", LLONG_MIN, LLONG_MAX, false, 0},
        {"2.5", INT_MIN, INT_MAX, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Ctx ctx;
        long long v = 0;
        JsonDoc doc;
        std::string what;
        ASSERT_TRUE(doc.Parse(c.text, what)) << what;
        EXPECT_EQ(FieldJson::ReadInteger(doc.root(), c.lo, c.hi, v, ctx), c.ok) << ctx.failed;
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_FALSE(ctx.failed.empty());
        }
    }
}
