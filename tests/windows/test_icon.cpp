#include "support.h"
#include "system/system.h"
#include "system/text_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

// This executable carries the program's icon: the shell's rendering of it at 128 pixels
// comes back as a PNG in the icon's red-pink with its transparent corners. It runs on a
// thread of its own that has no COM, as a capture task's thread has none.
TEST(ShellIcon, ExecutableIconAt128Pixels) {
  std::vector<std::uint8_t> png;
  std::thread([&png] { png = sys::shellIconPng(sys::win::narrow(support::ownPath()), 128); }).join();
  ASSERT_GT(png.size(), 8u);

  const support::Decoded image = support::decodePng(png);
  ASSERT_EQ(image.width, 128u);
  ASSERT_EQ(image.height, 128u);
  bool pink = false;
  for (std::size_t i = 0; i + 3 < image.bgra.size() && !pink; i += 4)
    pink = image.bgra[i + 3] == 255 && std::abs(image.bgra[i + 2] - 240) < 12 &&
           std::abs(image.bgra[i + 1] - 52) < 12 && std::abs(image.bgra[i] - 95) < 12;
  EXPECT_TRUE(pink);
  for (const auto& [x, y] : {std::pair{0u, 0u}, {127u, 0u}, {0u, 127u}, {127u, 127u}})
    EXPECT_EQ(image.at(x, y)[3], 0) << "corner " << x << "," << y;
}
