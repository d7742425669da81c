// File downloads through the scheduler against a real local HTTP server: the cache path, one
// transfer for every requester of a URL, and nothing in the cache unless a whole good body came.
#include <gtest/gtest.h>

#include <regex>

#include "engine/Md5.h"
#include "engine/Settings.h"
#include "tests/promo/PromoFixture.h"

namespace {

using promotest::CacheFiles;
namespace fu = engine::FileUtil;

// Outcome of one save callback. The called flag is kept apart from the error because an empty
// error means success, so "not answered yet" and "answered well" would otherwise look alike.
struct Saved {
  bool called = false;
  std::string error;
  bool duplicated = false;
};

// The returned action holds a reference, so the Saved must outlive the task. It may run inside
// StartDownload or in a later frame, and a second call would overwrite the first.
FileDownloadTask::SavedAction Into(Saved& s) {
  return [&s](const std::string& error, bool dup) {
    s.called = true;
    s.error = error;
    s.duplicated = dup;
  };
}

class DownloadTest : public promotest::PromoServerTest {};

TEST_F(DownloadTest, CachePathIsTheDigestOfTheUrlInTheCacheFolder) {
  const std::string url = "https://cdn.example/promo/a.png";
  const std::string path = FileDownloadTask::GetCacheFilePath(url);
  EXPECT_EQ(path, FileDownloadTask::CacheDir() + "/" + engine::Md5::Hex(url));
  EXPECT_TRUE(std::regex_match(fu::FileName(path), std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(path, FileDownloadTask::GetCacheFilePath(url));  // stable
  // The query is part of the digested text, so two versions of one picture get two cache files and
  // neither can be answered with the other's bytes.
  EXPECT_NE(path, FileDownloadTask::GetCacheFilePath(url + "?v=2"));
  // An empty URL yields no path at all, and Create refuses an empty path in turn.
  EXPECT_EQ(FileDownloadTask::GetCacheFilePath(""), "");
  EXPECT_EQ(Cipher::EncryptMD5(""), "");
  EXPECT_EQ(Cipher::EncryptMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(FileDownloadTask::CacheDir(), saveDir + "/cache");
  // The folder is looked up on each call, so a changed setting takes effect without a restart.
  eng->settings().Set("download.cache_dir", saveDir + "/elsewhere");
  EXPECT_EQ(FileDownloadTask::CacheDir(), saveDir + "/elsewhere");
}

TEST_F(DownloadTest, OneTransferServesEveryTaskChainedUnderTheUrl) {
  const std::string body(200000, 'k');
  const std::string url = Serve("big.bin", body);
  // The held-back answer keeps the first transfer open while the second task starts, which is the
  // situation under test.
  server->SetBehaviour({.delayMs = 150});
  const std::string path = FileDownloadTask::GetCacheFilePath(url);
  Saved a, b;
  auto first = FileDownloadTask::Create(url, path, nullptr, Into(a));
  auto second = FileDownloadTask::Create(url, path, nullptr, Into(b));
  first->StartDownload();
  EXPECT_TRUE(FileDownloadTask::IsUrlDowndloading(url));
  second->StartDownload();  // no file yet: joins the transfer in flight
  ASSERT_TRUE(Pump([&] { return a.called && b.called; }));
  EXPECT_EQ(server->requestCount(), 1);
  EXPECT_EQ(a.error, "");
  // The flag tells who paid for the file: false for the task that ran the transfer, true for the
  // one that was served by it.
  EXPECT_FALSE(a.duplicated);
  EXPECT_EQ(b.error, "");
  EXPECT_TRUE(b.duplicated);
  EXPECT_FALSE(FileDownloadTask::IsUrlDowndloading(url));
  EXPECT_EQ(fu::ReadText(path).value_or(""), body);
  // Comparing the whole listing also proves that no half-written or temporary file stays beside
  // the finished one.
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{fu::FileName(path)});

  // A third request a frame later, while the finished task is still registered, is answered too;
  // it asked to overwrite, so with a copy fetched for it, not with the answer given already.
  const std::string newer(120000, 'n');
  // Same name, so same URL and cache path, but another letter and length: the old 200000-byte copy
  // cannot pass for the new one.
  Serve("big.bin", newer);
  server->SetBehaviour({});
  Saved c;
  // The argument true forces a transfer although the file exists, so the request count goes from 1
  // to 2.
  FileDownloadTask::Create(url, path, nullptr, Into(c))->StartDownload(true);
  ASSERT_TRUE(Pump([&] { return c.called; }));
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(server->requestCount(), 2);
  EXPECT_TRUE(fu::ReadText(path).value_or("") == newer);
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{fu::FileName(path)});

  // With the file there, a request is answered before StartDownload returns and fetches nothing.
  const int before = server->requestCount();
  Saved d;
  FileDownloadTask::Create(url, path, nullptr, Into(d))->StartDownload();
  EXPECT_TRUE(d.called);
  EXPECT_EQ(d.error, "");
  EXPECT_TRUE(d.duplicated);
  // A needless request would only show up later, so some frames pass before the count is compared.
  Frames(3);
  EXPECT_EQ(server->requestCount(), before);
}

TEST_F(DownloadTest, FailedTransfersReportAndLeaveNothingInTheCache) {
  const std::string url = Serve("pic.png", std::string(150000, 'p'));
  struct Case {
    const char* name;
    host::PromoCdnServer::Behaviour behaviour;
    std::string url;
    const char* errorHas;
  };
  const std::string refused = "http://127.0.0.1:9/promo/pic.png";  // nobody listens on the discard port
  // The differing queries give the cases separate cache paths and in-flight entries, so no case
  // can join or reuse what another one left.
  for (const Case& c : {Case{"404", {.failStatus = 404}, url + "?1", "404"},
                        Case{"500", {.failStatus = 500}, url + "?2", "500"},
                        Case{"cut body", {.cutBody = true}, url + "?3", ""},
                        Case{"missing file", {}, server->base() + "/promo/none.png", "404"},
                        Case{"refused", {}, refused, "File does not exist."}}) {
    SCOPED_TRACE(c.name);
    server->SetBehaviour(c.behaviour);
    const std::string path = FileDownloadTask::GetCacheFilePath(c.url);
    Saved s;
    FileDownloadTask::Create(c.url, path, nullptr, Into(s))->StartDownload();
    ASSERT_TRUE(Pump([&] { return s.called; }));
    EXPECT_NE(s.error, "");
    // For the cut body the expected text is empty and find returns 0 for it, so there only the
    // check for a non-empty error counts.
    EXPECT_NE(s.error.find(c.errorHas), std::string::npos) << s.error;
    EXPECT_FALSE(fu::Exists(path));
    // The streamed part is evaluated only when the expectation fails, that is when the list has a
    // first element to name.
    EXPECT_TRUE(CacheFiles().empty()) << CacheFiles().front();
    EXPECT_FALSE(FileDownloadTask::IsUrlDowndloading(c.url));
  }
  // The same URL once the server is well again: a whole file.
  server->SetBehaviour({});
  Saved ok;
  FileDownloadTask::Create(url, FileDownloadTask::GetCacheFilePath(url), nullptr, Into(ok))->StartDownload();
  ASSERT_TRUE(Pump([&] { return ok.called; }));
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(fu::Length(FileDownloadTask::GetCacheFilePath(url)), 150000);
}

TEST_F(DownloadTest, ProgressIsReportedByWholePercentAndCancelLeavesNothing) {
  const std::string url = Serve("slow.bin", std::string(640 * 1024, 's'));
  // 640 KiB at 4 MiB per second takes about 0.16 seconds, enough to spread the body over several
  // progress reports.
  server->SetBehaviour({.bytesPerSecond = 4 * 1024 * 1024});
  std::vector<float> progress;
  Saved s;
  auto task = FileDownloadTask::Create(url, FileDownloadTask::GetCacheFilePath(url),
                                       [&](float p) { progress.push_back(p); }, Into(s));
  task->StartDownload();
  ASSERT_TRUE(Pump([&] { return s.called; }));
  ASSERT_GE(progress.size(), 3u);
  // Progress is a fraction, compared here as whole percents: 0.121 followed by 0.129 would both
  // give 12 and fail.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(int(progress[i] * 100), int(progress[i - 1] * 100));
  EXPECT_FLOAT_EQ(progress.back(), 1.f);

  // A transfer cancelled half-way calls nobody back and leaves no file and no URL in flight.
  const std::string url2 = Serve("slow2.bin", std::string(640 * 1024, 't'));
  // At this rate the body needs 2.5 seconds, so a cancel just past 5 percent lands well inside it.
  server->SetBehaviour({.bytesPerSecond = 256 * 1024});
  Saved c;
  float seen = 0;
  FileDownloadTask::Create(url2, FileDownloadTask::GetCacheFilePath(url2), [&](float p) { seen = p; }, Into(c))
      ->StartDownload();
  ASSERT_TRUE(Pump([&] { return seen > 0.05f; }));
  // The scheduler knows a download by its URL, so no task handle is needed to cancel it.
  AsyncTaskScheduler::CancelTask(url2);
  Frames(5);
  server->SetBehaviour({});
  // Waiting, then running frames, gives a late result the chance to arrive and be noticed by the
  // checks below.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Frames(5);
  EXPECT_FALSE(c.called);
  EXPECT_FALSE(FileDownloadTask::IsUrlDowndloading(url2));
  EXPECT_FALSE(fu::Exists(FileDownloadTask::GetCacheFilePath(url2)));
  EXPECT_EQ(CacheFiles().size(), 1u);  // only the first, whole download
}

TEST_F(DownloadTest, ARequestInTheFrameOfACancelKeepsItsOwnFile) {
  const std::string body(400000, 'c');
  const std::string url = Serve("slow.bin", body);
  const std::string path = FileDownloadTask::GetCacheFilePath(url);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // A file left by the round before would answer the first request from the cache, and there
    // would be no transfer to cancel.
    fu::Delete(path);
    server->SetBehaviour({.bytesPerSecond = 200000});
    Saved a, b;
    FileDownloadTask::Create(url, path, nullptr, Into(a))->StartDownload();
    ASSERT_TRUE(Pump([&] { return server->connectionCount() > 0; }));
    // The rounds wait 3, 8, 13, 18 and 23 frames. The whole body would take 2 seconds at the set
    // rate.
    Frames(3 + round * 5);  // cancelled at a different point of its body each round
    AsyncTaskScheduler::CancelTask(url);
    // No frame runs between the cancel and the new request, so both tasks meet on one URL and one
    // path. Lifting the rate limit lets the second finish quickly.
    server->SetBehaviour({});
    // Asked again at once: its transfer must not lose its file to the cancelled one's clean-up.
    FileDownloadTask::Create(url, path, nullptr, Into(b))->StartDownload();
    ASSERT_TRUE(Pump([&] { return b.called; }));
    EXPECT_FALSE(a.called);
    EXPECT_EQ(b.error, "");
    EXPECT_TRUE(fu::ReadText(path).value_or("") == body);
    // Clean-up that runs late would remove the new file or leave a partial one, so frames pass
    // before the folder is listed.
    Frames(5);
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{fu::FileName(path)});
  }
}

TEST_F(DownloadTest, InvalidArgumentsFailAtCreation) {
  engine::Log::SetCapture(true);
  // Drops whatever was captured earlier, so the messages found below come from these three calls.
  engine::Log::TakeCaptured();
  // Bad arguments show in the returned value and the log, not through a callback, so a caller with
  // unchecked input must test the result before starting it.
  EXPECT_FALSE(FileDownloadTask::Create("", "/tmp/x"));
  EXPECT_FALSE(FileDownloadTask::Create("http://x/a.png", ""));
  EXPECT_FALSE(TextureLoadTask::Create("", "/tmp/x.png"));
  std::string log = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  EXPECT_NE(log.find("FileDownloadTask: Invalid url: "), std::string::npos);
  EXPECT_NE(log.find("FileDownloadTask: Invalid save path for url: http://x/a.png"), std::string::npos);
  EXPECT_NE(log.find("Invalid key."), std::string::npos);
}

TEST_F(DownloadTest, TextureLoadsCallBackOnlyWithAPicture) {
  auto png = engine::Texture::Create(6, 4, engine::Color{0.2f, 0.4f, 0.8f, 1});
  const std::string pngPath = saveDir + "/pic.png";
  ASSERT_TRUE(png->SavePNG(pngPath));
  // The name ends in .png but the content is text, so the load has to be judged by the bytes.
  ASSERT_TRUE(fu::WriteText(saveDir + "/notapicture.png", "<html>404</html>"));
  // Save folders a player may well have: characters a URL reserves, and a relative path.
  const std::string awkward = saveDir + "/with space %#?";
  // Put unescaped into a file URL, '#' or '?' would end the path early and '%' would begin an
  // escape.
  ASSERT_TRUE(fu::MakeDirs(awkward));
  ASSERT_TRUE(png->SavePNG(awkward + "/pic.png"));
  const std::string relative = std::filesystem::relative(pngPath, std::filesystem::current_path()).string();
  // Guards the case itself: with an absolute path the "relative" case would merely repeat the
  // first one.
  ASSERT_NE(relative.front(), '/');
  struct Case {
    const char* name;
    std::string path;
    bool loads;
  };
  for (const Case& c : {Case{"picture", pngPath, true}, Case{"missing", saveDir + "/none.png", false},
                        Case{"not a picture", saveDir + "/notapicture.png", false},
                        Case{"reserved characters", awkward + "/pic.png", true}, Case{"relative", relative, true}}) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    std::vector<std::shared_ptr<TextureManager::TextureItem>> got;
    std::vector<bool> dups;
    auto cb = [&](std::shared_ptr<TextureManager::TextureItem> r, bool dup) {
      ++calls;
      got.push_back(r);
      dups.push_back(dup);
    };
    // Two loads of one file share one load.
    TextureLoadTask::Create("key-" + std::string(c.name), c.path, false, false, false, cb)->StartLoad();
    TextureLoadTask::Create("key-" + std::string(c.name), c.path, false, false, false, cb)->StartLoad();
    // A good load ends the wait at its second callback. A failing one gives no signal, so the
    // shorter limit has to run out to show the silence.
    Pump([&] { return calls == 2; }, c.loads ? 5 : 0.3);
    if (!c.loads) {
      // Unlike a download, a failed texture load reports nothing, so a caller cannot wait for its
      // callback to learn of the failure.
      EXPECT_EQ(calls, 0);
      continue;
    }
    ASSERT_EQ(calls, 2);
    // Both callbacks receive the very same item, not two equal copies of the picture.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(dups, (std::vector<bool>{false, true}));
    EXPECT_EQ(got[0]->key(), "key-" + std::string(c.name));
    EXPECT_EQ(got[0]->mainTexture()->width(), 6);
    EXPECT_FALSE(got[0]->compressing());
    EXPECT_FALSE(got[0]->mainTexture()->readable());  // neither compressed nor asked to stay readable
  }
}

}  // namespace
