// The tar.bz2 installer.
#include "download/ArchiveInstaller.h"

#include "ArchiveBuilder.h"
#include "DownloadTestSupport.h"
#include "TestSupport.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

TEST(ParseTarNumber, Fields) {
  const struct {
    const char* name;
    std::string field;
    uint64_t value;
  } cases[] = {
      {"octal with NUL", std::string("0000644\0", 8), 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseTarNumber(reinterpret_cast<const uint8_t*>(c.field.data()), c.field.size()),
              c.value);
  }
}

}  // namespace
