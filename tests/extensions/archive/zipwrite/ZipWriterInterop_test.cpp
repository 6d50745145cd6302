// Archives we write, read back by unzip, 7z, Python's zipfile and our own
// reader, with and without a password.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "WriterFiles.h"
#include "archive/zipread/UnzipHandle.h"
#include "archive/zipwrite/ZipWriter.h"

namespace {

// Run as check.py with the archive, the password and the listing as arguments. Each listing line
// splits at its tab into the stored name and the path of the expected content, and an entry
// without a path must read back as zero bytes. The sorted name lists have to be equal, so a
// missing, extra or repeated entry fails. A failed assert ends Python with a non-zero exit status,
// which is what the calling test looks at.
const char* const kCheckScript = R"(
import sys, zipfile
archive, password, listing = sys.argv[1], sys.argv[2], sys.argv[3]
expected = dict(line.split('\t') for line in open(listing, encoding='utf-8').read().splitlines())
with zipfile.ZipFile(archive) as z:
    if password:
        z.setpassword(password.encode())
    assert z.testzip() is None
    assert sorted(z.namelist()) == sorted(expected), z.namelist()
    for name, path in expected.items():
        want = open(path, 'rb').read() if path else b''
        assert z.read(name) == want, name
print('ok')
)";

struct Added {
  std::string name;  // as stored
  std::string path;  // file holding the expected content; empty for a folder
};

// The test parameter is the password; null writes the archive without one.
class ZipWriterInterop : public ::testing::TestWithParam<const char*> {
 protected:
  // Writes an archive with every kind of entry; returns what it holds.
  std::vector<Added> WriteMixedArchive(const std::string& archive, const char* password) {
    std::vector<Added> added;
    // The number in the path is the count of entries before this one, so every input file gets its
    // own: "text.txt" goes to in-0, and the file after the folder to in-5, because the folder
    // takes a number too. Called inside an argument list, it has the file on disk before the
    // writer opens it.
    auto file = [&](const std::string& name, const Bytes& data) {
      std::string path = dir_.Path("in-" + std::to_string(added.size()));
      WriteFile(path, data);
      added.push_back({name, path});
      return path;
    };
    Bytes text = SampleData(200000, 1);
    Bytes noise(100000);
    // Takes bits 13 to 20 of the product, so the bytes look irregular but are the same on each
    // run; noise[1] is 2654435761 >> 13 = 324027, cut to 187.
    for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);

    ZipWriter* h = WriterCreate(archive.c_str(), 0, password, kZipDataFile);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(ZipWriterAddFile(h, "text.txt", file("text.txt", text).c_str(), 4), kZipOk);
    EXPECT_EQ(ZipWriterAddFile(h, "noise.bin", file("noise.bin", noise).c_str(), 8), kZipOk);
    EXPECT_EQ(ZipWriterAddFile(h, "empty", file("empty", {}).c_str(), 4), kZipOk);
    EXPECT_EQ(ZipWriterAddFile(h, "inner.zip", file("inner.zip", text).c_str(), 8), kZipOk);
    EXPECT_EQ(ZipWriterAddFolder(h, "sub"), kZipOk);
    // Added as "sub" but expected with a trailing slash, the form in which zip archives mark a
    // folder.
    added.push_back({"sub/", ""});
    // Python's zipfile decodes a name as UTF-8 only if the entry is flagged so and as cp437
    // otherwise, so the name comparison also covers that flag.
    const std::string utf8 = "sub/na\xC3\xAFve-\xC3\xBC.txt";
    EXPECT_EQ(ZipWriterAddFile(h, utf8.c_str(), file(utf8, text).c_str(), 4), kZipOk);
    // Sizes run 50001, 50002, 50004 and 50008, so a mixed-up entry shows. The names go in with a
    // backslash and are expected back with a slash.
    for (int level : {1, 2, 4, 8}) {
      std::string name = "sub/level" + std::to_string(level);
      Bytes block(text.begin(), text.begin() + 50000 + level);
      file(name, block);
      EXPECT_EQ(ZipWriterAddMemory(h, ("sub\\level" + std::to_string(level)).c_str(), block.data(),
                                   static_cast<uint32_t>(block.size()), level),
                kZipOk);
    }
    EXPECT_EQ(WriterClose(h), kZipOk);
    return added;
  }

  ScratchDir dir_;
};

TEST_P(ZipWriterInterop, OtherToolsAcceptTheArchive) {
  const char* password = GetParam();
  std::string archive = dir_.Path("mixed.zip");
  std::vector<Added> added = WriteMixedArchive(archive, password);

  std::string listing = dir_.Path("listing"), script = dir_.Path("check.py");
  {
    // The enclosing block closes the listing, and so flushes it, before the script reads it.
    std::ofstream out(listing);
    for (const Added& a : added) out << a.name << '\t' << a.path << '\n';
    std::ofstream(script) << kCheckScript;
  }
  std::string pw = password != nullptr ? password : "";
  std::string output;
  EXPECT_EQ(RunCommand("unzip -t " + (pw.empty() ? "" : "-P " + pw + " ") + archive, &output), 0) << output;
  // 7z gets a password even for the plain archive, where it has to make no difference.
  EXPECT_EQ(RunCommand("7z t -p" + (pw.empty() ? std::string("unused") : pw) + " " + archive, &output), 0) << output;
  // The quotes keep an empty password as an argument of its own; without them the listing would
  // move into its place.
  EXPECT_EQ(RunCommand("python3 " + script + " " + archive + " '" + pw + "' " + listing, &output), 0) << output;
  if (!pw.empty()) {
    // Entries stored unencrypted would pass the checks above, but not this one.
    EXPECT_NE(RunCommand("unzip -t -P wrong " + archive, &output), 0) << output;
  }
}

TEST_P(ZipWriterInterop, OurReaderGetsEveryEntryBack) {
  const char* password = GetParam();
  std::string archive = dir_.Path("mixed.zip");
  std::vector<Added> added = WriteMixedArchive(archive, password);

  UnzipHandle* reader = ReaderOpen(archive.c_str(), password);
  ASSERT_NE(reader, nullptr);
  ZipEntry count{};
  // Index -1 asks for the archive as a whole and puts the number of entries in count.index: ten
  // here, nine files and the folder.
  ASSERT_EQ(ReaderItem(reader, -1, &count), kZipOk);
  EXPECT_EQ(count.index, static_cast<int32_t>(added.size()));
  for (const Added& a : added) {
    int32_t index = -1;
    ZipEntry entry{};
    ASSERT_EQ(ReaderFind(reader, a.name.c_str(), false, &index, &entry), kZipOk) << a.name;
    Bytes want = a.path.empty() ? Bytes{} : ReadFile(a.path);
    EXPECT_EQ(entry.uncompressedSize, static_cast<int32_t>(want.size()));
    if (a.path.empty()) {
      EXPECT_NE(entry.attributes & kZipAttrFolder, 0u) << a.name;
      continue;
    }
    // One byte more than the content, so that the zero-length entry still passes a real buffer;
    // the spare byte is cut off before comparing.
    Bytes got(want.size() + 1);
    EXPECT_EQ(ReaderExtract(reader, index, got.data(), static_cast<uint32_t>(got.size()), kZipDataMemory), kZipOk)
        << a.name;
    got.resize(want.size());
    EXPECT_EQ(got, want) << a.name;
  }
  EXPECT_EQ(ReaderClose(reader), kZipOk);
}

INSTANTIATE_TEST_SUITE_P(Passwords, ZipWriterInterop, ::testing::Values(nullptr, "s3cret"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Becomes the end of the test name, where GoogleTest takes only
                           // letters, digits and underscores.
                           return std::string(info.param != nullptr ? "encrypted" : "plain");
                         });

}  // namespace
