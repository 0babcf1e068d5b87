// The clamps of the drawing settings: a few lengths and offsets that the generator cannot take
// at a round limit are held just below it. A value whose whole number of steps (1/10 or 1/100)
// hits the limit exactly is replaced; every other value, negative ones included, is kept.
#pragma once

#include <cmath>

namespace kestrium {

// `held` when the whole number of `steps` in value is `limit`, else the value itself. The product
// is formed in double precision, where a float times 10 or 100 is exact, so every float from the
// limit up to (not including) the next step is caught, and a float just below the next step's
// decimal (100.1f is 100.0999...) is caught too.
inline float clampAtLimit(float value, double steps, double limit, float held) {
    return std::floor(static_cast<double>(value) * steps) == limit ? held : value;
}

}  // namespace kestrium
