#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(Text, Placeholder) { EXPECT_EQ(kestrium::text::valueOf("-8 1"), -81); }
