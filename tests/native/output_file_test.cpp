// The stand-in's output file on the system's own calls (POSIX natively, Windows under Wine): a
// size cuts the file to the byte, so a shorter rewrite leaves no tail of a longer one.
#include "qapi_standin/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quarn::standin {
namespace {

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OutputFile, ASizeCutsOrLengthensTheFileToTheByte) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "quarn-output-file-test.bin";
  std::filesystem::remove(path);
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(path.string(), false));
    ASSERT_TRUE(file.WriteAt(0, "0123456789", 10));
    ASSERT_TRUE(file.SetSize(4));
    EXPECT_EQ(Bytes(path), "0123");
    ASSERT_TRUE(file.WriteAt(0, "ab", 2));
    ASSERT_TRUE(file.SetSize(6));  // longer: zeros
    EXPECT_EQ(Bytes(path), std::string("ab23\0\0", 6));
  }
  {
    OutputFile file;  // appended to: after what the file holds
    ASSERT_TRUE(file.Open(path.string(), true));
    ASSERT_TRUE(file.Append("xy", 2));
    EXPECT_EQ(Bytes(path), std::string("ab23\0\0xy", 8));
  }
  {
    OutputFile file;  // opened to be written at offsets: emptied first
    ASSERT_TRUE(file.Open(path.string(), false));
    EXPECT_EQ(Bytes(path), "");
    EXPECT_FALSE(file.Open((path / "no-such-folder" / "x").string(), false));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.SetSize(1));
  }
  std::filesystem::remove(path);
}

// While it is written, the user may move it away or delete it (a trace cleared during a run),
// and the writes go on into the file under its new name.
TEST(OutputFile, AFileBeingWrittenCanBeMovedAway) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "quarn-output-file-moved.bin";
  const std::filesystem::path moved = path.string() + ".moved";
  std::filesystem::remove(path);
  std::filesystem::remove(moved);
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(path.string(), true));
    ASSERT_TRUE(file.Append("a", 1));
    std::error_code error;
    std::filesystem::rename(path, moved, error);
    EXPECT_FALSE(error) << error.message();
    ASSERT_TRUE(file.Append("b", 1));
  }
  EXPECT_EQ(Bytes(moved), "ab");
  std::filesystem::remove(moved);
}

}  // namespace
}  // namespace quarn::standin
