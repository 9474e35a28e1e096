// file:// and jar:file:// requests: read in the next pump, never at once;
// missing files are connection errors that name what is missing.
#include <zip.h>

#include "net_test_support.h"

using namespace engine;

namespace {

// Writes files and zip packages into a temporary folder and reads them back through WebRequest,
// with no server involved. Send() only queues a read, and one Step() completes it, so the tests
// that check timing step exactly once between their checks. In a jar URL "!/" separates the
// package, a zip or a folder, from the entry inside it. Failures are checked through the request's
// result and error text.
class LocalUrlTest : public nettest::WebTest {
 protected:
  testsupport::TempDir dir;

  // A zip package with the given entries, built with libzip.
  std::string MakeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (dir.path() / name).string();
    int err = 0;
    // Truncating lets a second call with the same name replace the earlier package instead of
    // adding to it.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(zip, nullptr) << "zip_open " << err;
    for (const auto& [entry, content] : entries) {
      // The 0 tells libzip not to free the buffer. It does not copy it either, so the entries must
      // stay alive until zip_close, which is when the data is read and written to disk.
      zip_source_t* src = zip_source_buffer(zip, content.data(), content.size(), 0);
      EXPECT_GE(zip_file_add(zip, entry.c_str(), src, ZIP_FL_OVERWRITE), 0) << entry;
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
  }
};

}  // namespace

TEST_F(LocalUrlTest, FileUrlReadsTheFileInTheNextPump) {
  const std::string path = dir.Write("data/files.txt", "a|1\nb|2\n");
  auto request = WebRequest::Get("file://" + path);
  auto operation = request->Send();
  EXPECT_FALSE(request->isDone());
  Step();
  ASSERT_TRUE(request->isDone());
  EXPECT_TRUE(operation->isDone());
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(request->downloadHandler->text(), "a|1\nb|2\n");
  // Two lines of four bytes each, newline included.
  EXPECT_EQ(request->downloadedBytes(), 8u);
}

TEST_F(LocalUrlTest, MissingFileOrFolderIsAConnectionErrorNamingIt) {
  const std::string missing = (dir.path() / "nope.txt").string();
  struct Case {
    std::string url;
    std::string error;
  };
  // A folder can exist and still not be readable as a file, so it gets a message of its own rather
  // than the system's text.
  for (const Case& c : {Case{"file://" + missing, "Cannot read file '" + missing + "': No such file or directory"},
                        Case{"file://" + dir.str(), "Cannot read file '" + dir.str() + "': it is a folder"}}) {
    auto request = Run(WebRequest::Get(c.url));
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError) << c.url;
    EXPECT_EQ(request->error(), c.error);
  }
}

TEST_F(LocalUrlTest, JarUrlReadsAnEntryOfAZipOrFolderPackage) {
  // The second entry makes sure the lookup goes by name and does not just take whatever the
  // package holds.
  const std::string zip = MakeZip("app.apk", {{"assets/files.txt", "zipped list"}, {"assets/lua/a.lua", "x=1"}});
  dir.Write("unpacked/assets/files.txt", "folder list");
  struct Case {
    std::string package;
    std::string content;
  };
  // The folder has the same layout as the zip, so one URL form must serve both.
  for (const Case& c : {Case{zip, "zipped list"}, Case{(dir.path() / "unpacked").string(), "folder list"}}) {
    auto request = WebRequest::Get("jar:file://" + c.package + "!/assets/files.txt");
    request->Send();
    EXPECT_FALSE(request->isDone());
    Step();
    ASSERT_TRUE(request->isDone()) << c.package;
    EXPECT_EQ(request->result(), WebRequest::Result::Success) << request->error();
    EXPECT_EQ(request->downloadHandler->text(), c.content);
  }
}

TEST_F(LocalUrlTest, JarUrlErrorsNameThePackageOrEntry) {
  const std::string zip = MakeZip("app.apk", {{"assets/files.txt", "list"}});
  const std::string gone = (dir.path() / "gone.apk").string();
  struct Case {
    std::string url;
    std::string mustName;
  };
  // In order: an entry that is absent, an entry path that climbs out of the package, a package
  // that is absent, and a URL without the separator. Only the telling part of each message is
  // compared, so the rest of the wording may change.
  for (const Case& c :
       {Case{"jar:file://" + zip + "!/assets/missing.txt", "assets/missing.txt"},
        Case{"jar:file://" + zip + "!/../secret", "../secret"}, Case{"jar:file://" + gone + "!/assets/files.txt", gone},
        Case{"jar:file://" + zip, "no \"!/\""}}) {
    auto request = Run(WebRequest::Get(c.url));
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError) << c.url;
    EXPECT_NE(request->error().find(c.mustName), std::string::npos) << request->error();
  }
}

TEST_F(LocalUrlTest, ZipPackageRewrittenOnDiskIsReadAfresh) {
  const std::string zip = MakeZip("app.apk", {{"v.txt", "one"}});
  auto first = Run(WebRequest::Get("jar:file://" + zip + "!/v.txt"));
  EXPECT_EQ(first->downloadHandler->text(), "one");
  // Same path, new content: an archive kept open or cached from the first read would still give
  // "one".
  MakeZip("app.apk", {{"v.txt", "second"}});
  auto second = Run(WebRequest::Get("jar:file://" + zip + "!/v.txt"));
  EXPECT_EQ(second->downloadHandler->text(), "second");
}

TEST_F(LocalUrlTest, TwoLocalReadsSentInOneFrameBothCompleteInTheNext) {
  const std::string a = dir.Write("a.txt", "A"), b = dir.Write("b.txt", "B");
  auto ra = WebRequest::Get("file://" + a);
  auto rb = WebRequest::Get("file://" + b);
  std::vector<std::string> order;
  ra->Send()->OnCompleted([&](AsyncOperation&) {
    order.push_back("a");
    // Sent from a completion: waits for the following pump.
    auto rc = WebRequest::Get("file://" + a);
    rc->Send()->OnCompleted([&order](AsyncOperation&) { order.push_back("c"); });
  });
  rb->Send()->OnCompleted([&](AsyncOperation&) { order.push_back("b"); });
  Step();
  // Completions run in the order of sending, and the read queued by the first one is not picked up
  // by the pump that is still running. Otherwise "c" would already be here, and a callback that
  // keeps sending could hold a single frame up without end.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}
