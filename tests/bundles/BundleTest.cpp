// Content packages, the package manager (retain counts, shared async opens, checked downloads),
// manifests and the file helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/Texture.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/TestHttpServer.h"
#include "bundles/BundleFormat.h"
#include "bundles/BundleManager.h"
#include "bundles/BundleManifestLoader.h"
#include "util/FileUtils.h"

namespace fu = engine::FileUtil;

namespace {

// Exercises the package code on real files beneath the fixture's save directory. Fixture tests
// build a package with BundleFormat, then open it through the shared BundleManager, or straight
// through AssetBundle at the offset computed from the package name. Loads that finish later report
// through callbacks, and Pump steps the engine until such a callback has set its flag. Failures
// that show only as log text are read back through the log's capture. The manifest and file-helper
// tests need no engine: those that touch the disk take a fresh directory and remove it at their
// end.
std::vector<uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }

class BundleTest : public testutil::EngineTest {
 protected:
  // The base set-up has to run first, since the streaming folder is derived from saveDir. Pointing
  // the manager at it here lets WriteLocal and LoadBundle agree on where built-in packages live.
  void SetUp() override {
    EngineTest::SetUp();
    streaming = saveDir + "/streaming";
    mgr().SetLocalRoot(streaming);
  }
  BundleManager& mgr() { return BundleManager::Instance(); }
  // A built-in package "name" with two text assets.
  std::string WriteLocal(const std::string& name) {
    // Asking the manager for the path puts the file exactly where LoadBundle(name) will look. The
    // check is an EXPECT because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns a string.
    std::string path = mgr().GetLocalBundlePath(name);
    EXPECT_TRUE(BundleFormat::WritePackage(path, name, {{"cfg/a.txt", B("alpha")}, {"cfg/b.json", B("{}")}}));
    return path;
  }
  // Steps the engine until `pred` holds or the time is up; the short sleep leaves other threads
  // room to work. `pred` is asked once more at the end, so a result from the very last step still
  // counts, and it must bear being called repeatedly. False means timeout: callers assert on it
  // before they use what a callback delivered.
  bool Pump(const std::function<bool()>& pred, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred() && std::chrono::steady_clock::now() < end) {
      eng->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  std::string streaming;
};

TEST_F(BundleTest, PathsAndFillerOffsets) {
  EXPECT_EQ(mgr().GetLocalBundlePath("ui"), streaming + "/Bundles_Android/ui.bundleaz");
  // A name that already carries a type keeps it; the default type is added only to the bare "ui"
  // above.
  EXPECT_EQ(mgr().GetLocalBundlePath("ui.bundle"), streaming + "/Bundles_Android/ui.bundle");
  EXPECT_EQ(mgr().GetRemoteBundlePath("ui"), saveDir + "/Bundles_Android/ui.bundleaz");
  // The resource's location picks the folder: Remote leads below saveDir, while no resource at all
  // means the built-in folder.
  BundleResourceBase remote;
  remote.location = BundleResourceLocation::Remote;
  EXPECT_EQ(mgr().GetBundlePath("ui", &remote), mgr().GetRemoteBundlePath("ui"));
  EXPECT_EQ(mgr().GetBundlePath("ui"), mgr().GetLocalBundlePath("ui"));
  // Both endings go but the "[hd]" tag stays, so tagged and untagged variants remain separate
  // names even though they share an offset.
  EXPECT_EQ(BundleManager::RemoveBundleType("[hd]ui.bundleaz.manifest"), "[hd]ui");
  EXPECT_EQ(BundleManager::GetCurrentPlatformTargetName(), "Android");

  int ui = BundleManager::CalBundleOffset("ui");
  EXPECT_EQ(BundleManager::CalBundleOffset("[hd]ui"), ui) << "a leading tag does not move the package";
  // Tag, letter case and type are all ignored: "[x]UI.bundleaz" comes down to "ui".
  EXPECT_EQ(BundleManager::CalBundleOffset("[x]UI.bundleaz"), ui);
  EXPECT_NE(BundleManager::CalBundleOffset("ui2"), ui);
  // Every offset falls in the half-open range from kBase to kBase + kModulus, even for an empty
  // name or one that is only a tag. With so few possible values, two names may share an offset, so
  // the check above speaks for its own pair only.
  for (const char* n : {"", "a", "ui", "characters", "[only-tag]"}) {
    int off = BundleManager::CalBundleOffset(n);
    EXPECT_GE(off, int(BundleFormat::kBase));
    EXPECT_LT(off, int(BundleFormat::kBase + BundleFormat::kModulus));
  }
}

TEST_F(BundleTest, PackagesOpenOnlyAtTheirOffset) {
  std::string path = WriteLocal("ui");
  // The archive sits behind filler, so whoever opens the file directly must supply the offset that
  // belongs to the package's name.
  auto at = AssetBundle::LoadFromFile(path, uint64_t(BundleManager::CalBundleOffset("ui")));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->GetAllAssetNames(), (std::vector<std::string>{"cfg/a.txt", "cfg/b.json"}));
  EXPECT_EQ(at->LoadTextAsset("cfg/a.txt")->text, "alpha");
  // An asset is listed by its full path, but its name drops folder and extension: "cfg/a.txt"
  // becomes "a".
  EXPECT_EQ(at->LoadTextAsset("cfg/a.txt")->name, "a");
  EXPECT_EQ(at->hash().size(), 32u);
  EXPECT_FALSE(at->LoadAssetBytes("nope").has_value());

  // Capture starts before the opens that must fail, because their message is checked further down.
  engine::Log::SetCapture(true);
  EXPECT_FALSE(AssetBundle::LoadFromFile(path, 0)) << "the filler is not a package";
  EXPECT_FALSE(AssetBundle::LoadFromFile(path + ".missing", 0));
  // Cut short inside the index, and an index claiming more than the file holds.
  auto bytes = fu::ReadBytes(path).value();
  size_t archive = size_t(BundleManager::CalBundleOffset("ui"));
  // Keeps the filler and the first 60 bytes of the archive.
  ASSERT_TRUE(fu::WriteBytes(saveDir + "/cut", bytes.data(), archive + 60));
  EXPECT_FALSE(AssetBundle::LoadFromFile(saveDir + "/cut", archive));
  // Only two bytes of the size field differ from the good package, so the refusal comes from the
  // claimed size and not from other damage.
  auto lying = bytes;
  lying[archive + 44] = 0xFF;  // index size
  lying[archive + 45] = 0xFF;
  ASSERT_TRUE(fu::WriteBytes(saveDir + "/lying", lying.data(), lying.size()));
  EXPECT_FALSE(AssetBundle::LoadFromFile(saveDir + "/lying", archive));
  EXPECT_NE(engine::Log::TakeCaptured().find("is not a package at offset"), std::string::npos);

  // The listing gives the name and hash, then one numbered line per asset. It has to be taken
  // before capture is switched off.
  BundleManager::LogBundle(at.get());
  std::string logged = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  EXPECT_NE(logged.find("bundle=ui [" + at->hash() + "]\ni=0\tcfg/a.txt\ni=1\tcfg/b.json"), std::string::npos);
}

TEST_F(BundleTest, LoadedPackagesAreSharedUntilTheLastUnload) {
  WriteLocal("ui");
  std::shared_ptr<AssetBundle> viaCallback;
  // The synchronous load runs its callback before it returns, so both routes can be compared at
  // once without pumping.
  auto first = mgr().LoadBundle("ui", nullptr, [&](auto b) { viaCallback = b; });
  ASSERT_TRUE(first);
  EXPECT_EQ(viaCallback, first);
  // The open counter is not tied to this test, so the tests compare against a baseline and not
  // against a fixed number.
  int opens = AssetBundle::openCount();
  auto second = mgr().LoadBundle("ui");
  EXPECT_EQ(second, first);
  EXPECT_EQ(AssetBundle::openCount(), opens) << "an already loaded package is not opened again";
  // Each load adds a retain, the shared one included: two loads make 2, the first unload leaves
  // the package open, and the second closes it and drops the manager's item.
  EXPECT_EQ(mgr().FindItem("ui")->retainCount, 2);
  mgr().UnloadBundle("ui");
  EXPECT_FALSE(first->unloaded());
  mgr().UnloadBundle("ui");
  EXPECT_TRUE(first->unloaded());
  EXPECT_EQ(mgr().FindItem("ui"), nullptr);

  bool called = false;
  // `called` becomes true only if the callback ran and was handed nothing, so one flag proves
  // both.
  EXPECT_FALSE(mgr().LoadBundle("absent", nullptr, [&](auto b) { called = !b; }));
  EXPECT_TRUE(called) << "a missing package is passed on as none";
}

TEST_F(BundleTest, TwoAsyncLoadsBeforeTheOpenShareOneOpen) {
  WriteLocal("[hd]ui");
  int opens = AssetBundle::openCount();
  std::shared_ptr<AssetBundle> a, b;
  int calls = 0;
  // Both requests are made before the engine steps, so the second one joins an open that is still
  // pending. Neither callback may run inside the call itself, which the zero count below confirms.
  mgr().LoadBundleAsync("[hd]ui", nullptr, [&](auto x) { a = x, ++calls; });
  mgr().LoadBundleAsync("[hd]ui", nullptr, [&](auto x) { b = x, ++calls; });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(Pump([&] { return calls == 2; }));
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(AssetBundle::openCount(), opens + 1);
  // Sharing the open does not merge ownership: one open, but two retains, so two unloads are owed.
  EXPECT_EQ(mgr().FindItem("[hd]ui")->retainCount, 2);
  EXPECT_EQ(a->LoadTextAsset("cfg/a.txt")->text, "alpha");

  bool none = false;
  mgr().LoadBundleAsync("absent", nullptr, [&](auto x) { none = !x; });
  EXPECT_TRUE(Pump([&] { return none; }));
}

TEST_F(BundleTest, RemotePackagesAreDownloadedAndCheckedAgainstTheirDigest) {
  testutil::TestHttpServer server;
  std::vector<uint8_t> pkg;
  ASSERT_TRUE(BundleFormat::Encode("shop", {{"x.txt", B("remote text")}}, pkg));
  testutil::HttpRoute r;
  r.body.assign(pkg.begin(), pkg.end());
  r.contentType = "application/octet-stream";
  server.SetRoute("/shop.bundleaz", r);
  testutil::HttpRoute missing;
  missing.status = 404;
  missing.body = "not here";
  server.SetRoute("/gone.bundleaz", missing);

  BundleResourceBase res;
  res.name = "shop";
  res.url = server.url("/shop.bundleaz");
  // The digest covers the whole encoded package, byte for byte as the server sends it.
  res.md5 = engine::Md5::Hex(pkg.data(), pkg.size());
  res.location = BundleResourceLocation::Remote;
  const std::string stored = mgr().GetRemoteBundlePath("shop");

  // A stale file with the wrong content is replaced by a fresh download.
  ASSERT_TRUE(fu::MakeDirs(fu::DirName(stored)));
  // This file's digest differs from res.md5. Were it accepted because it exists, the request count
  // below would be 0 and the package would not open.
  ASSERT_TRUE(fu::WriteText(stored, "stale"));
  std::shared_ptr<AssetBundle> got;
  bool done = false;
  // A package that must be fetched first cannot be returned directly: the call gives nothing and
  // the callback brings the result later.
  EXPECT_FALSE(mgr().LoadBundle("shop", &res, [&](auto b) { got = b, done = true; }));
  ASSERT_TRUE(Pump([&] { return done; }));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->LoadTextAsset("x.txt")->text, "remote text");
  EXPECT_EQ(engine::Md5::FileHex(stored), res.md5);
  EXPECT_EQ(server.requestCount("/shop.bundleaz"), 1);

  // A digest that does not match, and a failed download: none, and no file left behind.
  struct Case { const char* name; std::string url, md5; };
  for (const Case& c : {Case{"badsum", server.url("/shop.bundleaz"), std::string(32, '0')},
                        Case{"gone", server.url("/gone.bundleaz"), ""},
                        Case{"nourl", "", ""}}) {
    SCOPED_TRACE(c.name);
    BundleResourceBase bad;
    bad.name = c.name;
    bad.url = c.url;
    bad.md5 = c.md5;
    bad.location = BundleResourceLocation::Remote;
    // The callback writes to these locals by reference, so the loop waits for it before they go
    // out of scope.
    bool finished = false;
    std::shared_ptr<AssetBundle> result;
    mgr().LoadBundleAsync(c.name, &bad, [&](auto b) { result = b, finished = true; });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_FALSE(result);
    // Neither the final file nor the partial ".downloading" one may remain, or a later load could
    // come across bytes that failed the check.
    EXPECT_FALSE(fu::Exists(mgr().GetRemoteBundlePath(c.name)));
    EXPECT_FALSE(fu::Exists(mgr().GetRemoteBundlePath(c.name) + ".downloading"));
  }
}

TEST(ManifestTest, AssetLinesCountOnlyAfterTheAssetsLine) {
  // "early.png" stands before the "Assets:" line and is ignored, "noise" has no dash and is
  // skipped, and the carriage return after "late.png" is stripped. Two files remain, in their
  // order in the text.
  auto r = BundleManifestLoader::ParseManifest("ui", "MD5: abc\n- early.png\nAssets:\n- ui/late.png\r\nnoise\n- ui/b.txt", "abc");
  EXPECT_FALSE(r.md5Mismatch);
  EXPECT_EQ(r.files, (std::vector<std::string>{"ui/late.png", "ui/b.txt"}));
  EXPECT_TRUE(BundleManifestLoader::ParseManifest("ui", "", "").files.empty());
  EXPECT_EQ(BundleManifestLoader::ParseManifest("ui", "MD5:   \nAssets:\n- a", "zzz").files.size(), 1u)
      << "an empty stated digest is not checked";
}

TEST(ManifestTest, MismatchedDigestIsWarnedDeletedAndNotUsed) {
  std::string dir = testutil::FreshDir("manifest");
  std::string path = dir + "/ui.manifest";
  ASSERT_TRUE(fu::WriteText(path, BundleFormat::MakeManifest("1111", {"a.png"})));
  engine::Log::SetCapture(true);
  auto r = BundleManifestLoader::ParseManifest("ui", *fu::ReadText(path), "2222");
  EXPECT_TRUE(r.md5Mismatch);
  EXPECT_TRUE(r.files.empty());
  EXPECT_NE(engine::Log::TakeCaptured().find("Unmatched md5: name=ui md5=1111 fileMD5=2222"), std::string::npos);
  engine::Log::SetCapture(false);

  // The matching load has to come before the mismatching one, because a mismatch deletes the
  // manifest from disk.
  auto ok = BundleManifestLoader::LoadBundleManifestFormFile("ui", path, "1111");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->files, (std::vector<std::string>{"a.png"}));
  EXPECT_FALSE(BundleManifestLoader::LoadBundleManifestFormFile("ui", path, "2222"));
  EXPECT_FALSE(fu::Exists(path));
  // The file is gone by now, so this load finds nothing.
  EXPECT_FALSE(BundleManifestLoader::LoadBundleManifestFormFile("ui", path, ""));
  EXPECT_FALSE(BundleManifestLoader::LoadBundleManifestFormFile("", path, ""));
  std::filesystem::remove_all(dir);
}

TEST(ManifestTest, ManifestsFromAnArrayAreNamedAndFiltered) {
  AssetArray array;
  auto text = [](std::string name, std::string body) {
    auto t = std::make_shared<TextAsset>();
    t->name = std::move(name);
    t->text = std::move(body);
    return t;
  };
  array.m_Objects.push_back(text("ui.bundleaz", "Assets:\n- ui/Button.png\n- ui/panel.prefab\n- ui/notes.txt"));
  array.m_Objects.push_back(engine::ObjRef{});  // not a text: ignored
  array.m_Objects.push_back(text("fx", "Assets:\n- fx/spark.png"));
  EXPECT_TRUE(BundleManifestLoader::LoadBundleManifests(nullptr).empty());
  auto items = BundleManifestLoader::LoadBundleManifests(&array);
  // Three objects went in and two items come out: the empty reference takes no place, and
  // "ui.bundleaz" is named without its type.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "ui");
  EXPECT_EQ(items[1].name, "fx");
  // A file must match the first pattern and not the second. "ui/Button.png" passes, the prefab and
  // the text fail the first, and "fx/spark.png" is a png but is excluded. The items are changed in
  // place, and `files` is not what gets checked afterwards.
  BundleManifestLoader::FilterFiles(items, FileUtils::RegexOfFileType("png"), "spark");
  EXPECT_EQ(items[0].filteredFiles, (std::vector<std::string>{"ui/Button.png"}));
  EXPECT_EQ(items[0].filteredFileNames, (std::vector<std::string>{"Button"}));
  EXPECT_TRUE(items[1].filteredFiles.empty());
}

TEST(FileUtilsTest, MatchingWalkingAndCheckedCopies) {
  // The dot is escaped and added only when absent, and the pattern is tied to the end of the path.
  EXPECT_EQ(FileUtils::RegexOfFileType("png"), "\\.png$");
  EXPECT_EQ(FileUtils::RegexOfFileType(".png"), "\\.png$");
  struct Case { const char* path; const char* match; const char* exclude; bool out; };
  // Two rows are easy to misread: an empty path passes whatever the pattern, and a pattern that is
  // no valid regex ("(" or "[") gives false instead of an exception.
  const Case cases[] = {
      {"a/b.png", "\\.png$", "", true},   {"a/b.png", "\\.txt$", "", false}, {"a/b.png", "\\.png$", "^a/", false},
      {"", "\\.txt$", "", true},          {"a/b.png", "(", "", false},       {"a/b.png", "", "[", false},
  };
  engine::Log::SetQuiet(true);
  for (const Case& c : cases) EXPECT_EQ(FileUtils::IsMatch(c.path, c.match, c.exclude), c.out) << c.path << " " << c.match;

  std::string dir = testutil::FreshDir("fileutils");
  ASSERT_TRUE(FileUtils::MakePath(dir + "/a/b"));
  for (const char* f : {"/x.png", "/a/y.png", "/a/b/z.png", "/a/note.txt"}) ASSERT_TRUE(fu::WriteText(dir + f, "1"));
  auto png = FileUtils::RegexOfFileType("png");
  // The last argument limits the depth: 1 looks in the folder itself (x.png), 2 also in "a"
  // (y.png), and -1 goes all the way down to z.png.
  EXPECT_EQ(FileUtils::FindFiles(dir, false, png, "", 1), (std::vector<std::string>{dir + "/x.png"}));
  EXPECT_EQ(FileUtils::FindFiles(dir, false, png, "", -1).size(), 3u);
  EXPECT_EQ(FileUtils::FindFiles(dir, false, png, "", 2).size(), 2u);
  // Asked for folders, the search reports the starting folder and not "b" inside it; started on a
  // file, it finds nothing.
  EXPECT_EQ(FileUtils::FindFiles(dir + "/a", true, "", "", -1), (std::vector<std::string>{dir + "/a"}));
  EXPECT_TRUE(FileUtils::FindFiles(dir + "/x.png", true, "", "", -1).empty());

  EXPECT_TRUE(FileUtils::CopyFileChecked(dir + "/x.png", dir + "/a", false));  // into the folder
  EXPECT_TRUE(fu::IsFile(dir + "/a/x.png"));
  // The last argument allows overwriting. Without it an existing target is refused, and copying a
  // file onto itself is refused even with it.
  EXPECT_FALSE(FileUtils::CopyFileChecked(dir + "/x.png", dir + "/a/x.png", false));
  EXPECT_FALSE(FileUtils::CopyFileChecked(dir + "/x.png", dir + "/x.png", true));
  EXPECT_FALSE(FileUtils::CopyFileChecked(dir + "/none.png", dir + "/q.png", true));
  ASSERT_TRUE(fu::WriteText(dir + "/new.png", "22"));
  // A move replaces an existing target without being asked. The "22" tells the new content from
  // the "1" copied there before.
  EXPECT_TRUE(FileUtils::MoveFileChecked(dir + "/new.png", dir + "/a/x.png"));
  EXPECT_EQ(fu::ReadText(dir + "/a/x.png").value_or(""), "22");
  EXPECT_FALSE(fu::Exists(dir + "/new.png"));
  std::filesystem::remove_all(dir);
}

TEST_F(BundleTest, AssetArraysHoldTextsAndTexturesFromAPackage) {
  auto tex = engine::Texture::Create(4, 2, engine::Color::RGB(10, 20, 30));
  std::string png = saveDir + "/t.png";
  ASSERT_TRUE(tex->SavePNG(png));
  std::string path = mgr().GetLocalBundlePath("art");
  // The list names its members by asset path. The image becomes a texture, the manifest a text,
  // and the number 5 matches neither, so each kind ends up with exactly one entry.
  ASSERT_TRUE(BundleFormat::WritePackage(path, "art", {{"list.assetarray", B("[\"img/t.png\", \"m.manifest\", 5]")},
                                                       {"img/t.png", fu::ReadBytes(png).value()},
                                                       {"m.manifest", B("Assets:\n- img/t.png")}}));
  auto bundle = mgr().LoadBundle("art");
  ASSERT_TRUE(bundle);
  auto array = bundle->LoadAssetArray("list.assetarray");
  ASSERT_TRUE(array);
  ASSERT_EQ(array->textures().size(), 1u);
  EXPECT_EQ(array->textures()[0]->width(), 4);
  EXPECT_EQ(array->texture2ds().size(), 1u);
  ASSERT_EQ(array->texts().size(), 1u);
  EXPECT_EQ(BundleManifestLoader::LoadBundleManifests(array.get())[0].files, (std::vector<std::string>{"img/t.png"}));
  EXPECT_FALSE(bundle->LoadAssetArray("img/t.png")) << "an image is not a list";
}

}  // namespace
