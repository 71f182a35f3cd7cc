// The saturating float-to-int conversion: the range's ends, beyond them, NaN and infinities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/num.h"

TEST(Num, TruncationSaturatesAtTheInt32Ends) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    int32_t want;
  } rows[] = {{2.9, 2},
              {-2.9, -2},
              {2147483646.5, 2147483646},
              {2147483647.0, INT32_MAX},
              {2147483648.0, INT32_MAX},
              {1e30, INT32_MAX},
              {inf, INT32_MAX},
              {-2147483647.5, -2147483647},
              {-2147483648.0, INT32_MIN},
              {-2147483649.0, INT32_MIN},
              {-inf, INT32_MIN},
              {std::nan(""), 0}};
  for (const auto& r : rows) EXPECT_EQ(num_trunc_i32(r.v), r.want) << r.v;
  EXPECT_EQ(num_trunc_i32(3.0e9f), INT32_MAX);  // a float argument widens exactly
}
