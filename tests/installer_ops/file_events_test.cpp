// The file events under Wine: CopyFiles in its plain-file and packaged
// forms (a package written here, stored and compressed entries, the
// wildcard pattern, time stamps and attributes after the copy), MoveFile,
// DeleteFile, BackUpFile and CreateDirectory, with the records each writes.

#include "installer/operations/file_events.h"

#include "companions/cvunpack/cvpack.h"
#include "core/installer/media/file_checksums.h"
#include "core/installer/media/package_names.h"
#include "installer/fpath/file_queries.h"
#include "tests/installer_ops/operations_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include "platform/win32/owned_handle.h"

#include <windows.h>

namespace pellam::installer {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// Runs the file events on real files in a scratch directory and compares the files on disk as well
// as the exact sequence of log records. Package() collects entries in memory, keeping the bytes,
// the disk map and the project list in step; Context() writes the bytes out as the package on the
// single disk and points the copy engine at those tables. Entries must therefore be added before
// Context() is called. Taking the log empties it, so a later comparison covers just the steps
// since the last one.
class OneDisk : public DiskSwitcher {
public:
    explicit OneDisk(std::string directory) : directory_(std::move(directory)) {}
    std::string diskDirectory() override { return directory_; }
    bool switchDisk(int diskIndex) override { return diskIndex == 0; }

private:
    std::string directory_;
};

class FileEvents : public testing::Test, protected QuietOperations {
protected:
    std::string file(const std::string& name) { return dir.file(name); }

    // Appends one project file and its entry to the package.
    void Package(const std::string& projectPath, const std::string& bytes, bool compressed) {
        ProjectFile project;
        project.projectPath = projectPath;
        // For a path without a backslash, npos + 1 wraps to 0 and the whole text becomes the name.
        project.fileName = projectPath.substr(projectPath.find_last_of('\\') + 1);
        project.compressed = compressed;
        project.unpackedSize = static_cast<std::int32_t>(bytes.size());
        std::string stored = bytes;
        if (compressed) {
            const auto packed = cvunpack::PackBytes(bytes.data(), bytes.size());
            stored.assign(packed.begin(), packed.end());
        }
        // Measured after packing, so it differs from unpackedSize for compressed entries and
        // equals it for the others.
        project.storedSize = static_cast<std::int32_t>(stored.size());
        DiskMapEntry entry;
        entry.fileName = project.fileName;
        entry.compressed = compressed;
        entry.unpackedSize = project.unpackedSize;
        entry.storedSize = project.storedSize;
        // Must be read before the bytes are appended. The package opens with 23 bytes of other
        // text, so the first entry starts at 23, and after a 15-byte entry the next one starts at
        // 38.
        entry.dataOffset = static_cast<std::int32_t>(package.size());
        entry.fileTime = {2021, 3, 4, 5, 6, 8};
        // The index that the project gets in the push_back below; taken afterwards, it would be
        // one too high.
        entry.projectFile = static_cast<std::int32_t>(projects.size());
        map.entries.push_back(entry);
        projects.push_back(project);
        package += stored;
    }
    CopyFilesContext Context() {
        WriteFile(JoinPath(file("disk001"), PackageFileName("SETUP", 0)), package);
        CopyFilesContext context;
        // Pointers to the fixture's own members, so a test can change the map later and the same
        // context sees it.
        context.diskMap = &map;
        context.disks = &disks;
        context.packageBaseName = "SETUP";
        context.projectFiles = &projects;
        context.unpackLibrary = BesideTest("cvunpack.dll");
        return context;
    }
    // Takes the directories and names from the event as it stands at the call, so a test alters
    // the event first and then builds a new request.
    CopyFilesRequest Request(const events::CopyFilesEvent& event) {
        return CopyFilesRequest{event, "status", event.sourceDir, event.destDir, event.sourceName, event.destName};
    }

    pellam::test::ScratchDirectory dir;
    DiskMap map{1, {}, {"Disk 1"}};
    std::vector<ProjectFile> projects;
    // Leading bytes that belong to no entry: a reader that ignored dataOffset would deliver these.
    std::string package = "bootstrap program bytes";
    // Uses dir, which must stay declared above it because members are initialised in declaration
    // order.
    OneDisk disks{dir.file("disk001")};
};

TEST_F(FileEvents, PackagedFilesBelowTheWildcardBaseKeepTheirSubdirectories) {
    CreateDirectoryA(file("disk001").c_str(), nullptr);
    Package("c:\\proj\\readme.txt", "stored as it is", false);
    Package("c:\\proj\\bin\\tool.dll", std::string(80000, 't'), true);
    Package("c:\\other\\lone.txt", "outside the base", true);
    events::CopyFilesEvent event;
    event.sourceMode = 0;
    // Indices into the project list, in the order of the Package() calls above.
    event.files = {0, 1, 2};
    // The base is c:\proj\, so tool.dll keeps its bin directory, while lone.txt from c:\other
    // lands directly in the destination.
    event.wildcardSpec = "+c:\\proj\\*.*";
    event.destDir = file("app");
    event.setReadOnly = 1;
    event.setHidden = 1;
    event.timeStampMode = 0;
    CopyFilesContext context = Context();
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));

    EXPECT_EQ(ReadFile(file("app\\readme.txt")), "stored as it is");
    EXPECT_EQ(ReadFile(file("app\\bin\\tool.dll")), std::string(80000, 't'));
    EXPECT_EQ(ReadFile(file("app\\lone.txt")), "outside the base");
    // Read-only and hidden asked for: read-only only.
    EXPECT_EQ(Attributes(file("app\\readme.txt")) & 7, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // With timeStampMode 0 the copy carries the time from the disk map, {2021, 3, 4, 5, 6, 8}. Day
    // and hour are not compared.
    const auto time = fileTime(*PathName::From(file("app\\bin\\tool.dll")));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->wYear, 2021);
    EXPECT_EQ(time->wMonth, 3);
    EXPECT_EQ(time->wMinute, 6);
    EXPECT_EQ(time->wSecond, 8);
    const auto attributes = [&](const std::string& name) {
        // The record holds the attributes before and after: the archive bit of the new file, then
        // 1 for read-only.
        return "AttributesChanged " + file(name) + " " + std::to_string(FILE_ATTRIBUTE_ARCHIVE) + " 1";
    };
    // A directory is recorded once, just ahead of the first file that needs it, so app\bin appears
    // between the two files.
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("app"), "FileCreated " + file("app\\readme.txt"),
                                 attributes("app\\readme.txt"), "DirCreated " + file("app\\bin"),
                                 "FileCreated " + file("app\\bin\\tool.dll"), attributes("app\\bin\\tool.dll"),
                                 "FileCreated " + file("app\\lone.txt"), attributes("app\\lone.txt")}));
    EXPECT_FALSE(context.rebootReplacePending);
    // Windows refuses to delete read-only files, which would keep the scratch directory from being
    // removed.
    for (const char* name : {"app\\readme.txt", "app\\bin\\tool.dll", "app\\lone.txt"})
        SetFileAttributesA(file(name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileEvents, PackagedEntriesStoredAsTheyAreAndADamagedEntry) {
    CreateDirectoryA(file("disk001").c_str(), nullptr);
    Package("c:\\proj\\a.txt", "compressed text", true);
    events::CopyFilesEvent event;
    event.files = {0};
    event.destDir = file("out");
    event.destName = "a.tx_";
    event.storedAsIs = 1;
    event.timeStampMode = 1;
    CopyFilesContext context = Context();
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    const auto packed = cvunpack::PackBytes("compressed text", 15);
    EXPECT_EQ(ReadFile(file("out\\a.tx_")), std::string(packed.begin(), packed.end()));
    log.take();

    // The package ends before the entry does.
    map.entries[0].storedSize += 100;
    event.storedAsIs = 0;
    event.destName = "a.txt";
    EXPECT_FALSE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_FALSE(PathExists(file("out\\a.txt")));
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{"FileCreated " + file("out\\a.txt")});
    // The failure names the disk and the part that ends too soon.
    ASSERT_FALSE(questions.asked.empty());
    EXPECT_EQ(questions.asked.back(), "The file " + file("out\\a.txt") + " could not be copied.\n\nDisk \"Disk 1\" is "
                                      "incomplete: " + JoinPath(file("disk001"), "SETUP.exe") +
                                      " ends before the data of a.txt.");
}

// With the distribution's checksums every packaged file is checked as it is
// written: its installed bytes when unpacked, its stored ones when copied as
// they are. A file whose bytes differ is not left behind, and its failure
// names it and its disk.
TEST_F(FileEvents, ChecksumsCheckTheInstalledOrTheStoredBytes) {
    CreateDirectoryA(file("disk001").c_str(), nullptr);
    const std::vector<std::string> sources = {std::string(30000, 'c'), "stored bytes"};
    Package("c:\\proj\\c.txt", sources[0], true);
    Package("c:\\proj\\s.txt", sources[1], false);
    FileChecksums checksums;
    for (std::size_t i = 0; i < map.entries.size(); ++i) {
        const DiskMapEntry& entry = map.entries[i];
        ChecksumTally installed, stored;
        installed.add(reinterpret_cast<const unsigned char*>(sources[i].data()), sources[i].size());
        stored.add(reinterpret_cast<const unsigned char*>(package.data()) + entry.dataOffset,
                   static_cast<std::size_t>(entry.packagedSize()));
        checksums.files.push_back({installed.crc(), static_cast<std::uint32_t>(installed.size()), stored.crc(),
                                   static_cast<std::uint32_t>(stored.size()), entry.fileName});
    }
    events::CopyFilesEvent event;
    event.files = {0, 1};
    event.destDir = file("out");
    event.timeStampMode = 1;
    CopyFilesContext context = Context();
    context.checksums = &checksums;
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_EQ(ReadFile(file("out\\c.txt")), sources[0]);
    EXPECT_EQ(ReadFile(file("out\\s.txt")), sources[1]);
    event.files = {0};
    event.destName = "c.tx_";
    event.storedAsIs = 1;
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_EQ(ReadFile(file("out\\c.tx_")).size(), static_cast<std::size_t>(map.entries[0].storedSize));
    EXPECT_TRUE(questions.asked.empty());
    log.take();

    for (const bool asStored : {false, true}) {
        SCOPED_TRACE(asStored ? "copied as stored" : "unpacked");
        (asStored ? checksums.files[0].storedCrc : checksums.files[0].installedCrc) ^= 1;
        event.storedAsIs = asStored ? 1 : 0;
        event.destName = "damaged.txt";
        EXPECT_FALSE(RunCopyFilesEvent(operations, Request(event), context));
        EXPECT_FALSE(PathExists(file("out\\damaged.txt")));
        // The record goes ahead of the file; the file itself is taken away.
        EXPECT_EQ(log.take(), Lines{"FileCreated " + file("out\\damaged.txt")});
        ASSERT_FALSE(questions.asked.empty());
        EXPECT_EQ(questions.asked.back(), "The file " + file("out\\damaged.txt") +
                                              " could not be copied.\n\nThe file c.txt on disk \"Disk 1\" is damaged: "
                                              "its contents differ from those the distribution was made with.");
        (asStored ? checksums.files[0].storedCrc : checksums.files[0].installedCrc) ^= 1;
    }
}

// The entry promises one size and the compressed stream unpacks to another:
// the copy fails and leaves no file, whichever way they differ.
TEST_F(FileEvents, AnUnpackedStreamOfAnotherSizeThanItsEntryPromisesIsRefused) {
    CreateDirectoryA(file("disk001").c_str(), nullptr);
    CreateDirectoryA(file("out").c_str(), nullptr);
    Package("c:\\proj\\a.txt", std::string(70000, 'a'), true);
    events::CopyFilesEvent event;
    event.files = {0};
    event.destDir = file("out");
    event.timeStampMode = 1;
    CopyFilesContext context = Context();
    for (const std::int32_t promised : {69999, 70001}) {
        SCOPED_TRACE(promised);
        map.entries[0].unpackedSize = promised;
        EXPECT_FALSE(RunCopyFilesEvent(operations, Request(event), context));
        EXPECT_FALSE(PathExists(file("out\\a.txt")));
        EXPECT_TRUE(operations.errorOccurred());
        // The record went ahead of the bytes; undone, it finds nothing.
        EXPECT_EQ(log.take(), Lines{"FileCreated " + file("out\\a.txt")});
        EXPECT_EQ(log.undoAll(), Lines{});
    }
    map.entries[0].unpackedSize = 70000;
    EXPECT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_EQ(ReadFile(file("out\\a.txt")), std::string(70000, 'a'));
}

TEST_F(FileEvents, APlainFileUnpackedOrAsItIs) {
    const std::string text(5000, 'p');
    const auto packed = cvunpack::PackBytes(text.data(), text.size());
    WriteFile(file("media\\doc.tx_"), std::string(packed.begin(), packed.end()));
    events::CopyFilesEvent event;
    // Here the source is a file in sourceDir and not a package entry; the disk map and project
    // list stay empty.
    event.sourceMode = 2;
    event.sourceDir = file("media");
    event.sourceName = "doc.tx_";
    event.destDir = file("app");
    event.destName = "doc.txt";
    CopyFilesContext context = Context();
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_EQ(ReadFile(file("app\\doc.txt")), text);

    event.storedAsIs = 1;
    event.destName = "doc.tx_";
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_EQ(ReadFile(file("app\\doc.tx_")), ReadFile(file("media\\doc.tx_")));
    // The second copy finds app already there, so DirCreated appears once.
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("app"), "FileCreated " + file("app\\doc.txt"),
                                 "FileCreated " + file("app\\doc.tx_")}));
}

TEST_F(FileEvents, PlainCopiesHonourTheTimeStampMode) {
    WriteFile(file("media\\stamped.txt"), "stamped in 2001");
    const SYSTEMTIME in2001 = {2001, 6, 0, 15, 12, 30, 0, 0};
    FILETIME sourceTime = {};
    ASSERT_TRUE(SystemTimeToFileTime(&in2001, &sourceTime));
    {
        win32::OwnedHandle source(
            CreateFileA(file("media\\stamped.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(SetFileTime(source.get(), nullptr, nullptr, &sourceTime));
    }
    struct Case {
        const char* name;
        std::int32_t mode;
        bool sourcesTime;
    };
    const Case cases[] = {
        {"0: the entry's time, here the source's", 0, true},
        {"1: none, the time of the copy", 1, false},
        {"2: the time of the file on the disk", 2, true},
    };
    for (const auto& c : cases) {
        events::CopyFilesEvent event;
        event.sourceMode = 2;
        event.storedAsIs = 1;
        event.timeStampMode = c.mode;
        event.sourceDir = file("media");
        event.sourceName = "stamped.txt";
        event.destDir = file("app");
        event.destName = "mode" + std::to_string(c.mode) + ".txt";
        CopyFilesContext context = Context();
        ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context)) << c.name;
        FILETIME copied = {};
        win32::OwnedHandle copy(CreateFileA(file("app\\" + event.destName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(GetFileTime(copy.get(), nullptr, nullptr, &copied)) << c.name;
        EXPECT_EQ(CompareFileTime(&copied, &sourceTime) == 0, c.sourcesTime) << c.name;
    }
}

TEST_F(FileEvents, ServerRegistrationAfterTheCopy) {
    // Cleared before and after the test, so a key from an interrupted run has no influence and
    // none remains.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamCopyTest");
    events::CopyFilesEvent event;
    event.sourceMode = 2;
    event.storedAsIs = 1;
    const std::string module = BesideTest("ver_app_1_0.dll");
    // The event wants directory and name separately, so the module's path is cut at its last
    // backslash.
    event.sourceDir = module.substr(0, module.find_last_of('\\'));
    event.sourceName = "ver_app_1_0.dll";
    event.destDir = file("app");
    // Differs from the source name, so the records show that the copy was registered and not the
    // original, and that this came after the file was created.
    event.destName = "server.dll";
    event.registerServer = 1;
    CopyFilesContext context = Context();
    ASSERT_TRUE(RunCopyFilesEvent(operations, Request(event), context));
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("app"), "FileCreated " + file("app\\server.dll"),
                                 "OleServerRegistered " + file("app\\server.dll")}));
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamCopyTest");
}

TEST_F(FileEvents, BackUpTakesTheFirstFreeName) {
    WriteFile(file("conf.ini"), "settings");
    // Occupies the first backup name, so the backup has to move on to conf.000 and leave this
    // content alone.
    WriteFile(file("conf.bak"), "an older backup");
    EXPECT_TRUE(RunBackUpFileEvent(operations, file("conf.ini")));
    EXPECT_EQ(ReadFile(file("conf.000")), "settings");
    EXPECT_EQ(ReadFile(file("conf.bak")), "an older backup");
    // A missing source counts as success and leaves no record.
    EXPECT_TRUE(RunBackUpFileEvent(operations, file("missing.ini")));
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("conf.000")}));
}

TEST_F(FileEvents, MoveDeleteAndCreateDirectory) {
    // Moving a file that does not exist succeeds without doing or recording anything.
    EXPECT_TRUE(RunMoveFileEvent(operations, file("absent"), file("x")));
    EXPECT_EQ(log.take(), Lines{});

    WriteFile(file("a"), "a");
    EXPECT_TRUE(RunMoveFileEvent(operations, file("a"), file("b")));
    EXPECT_EQ(log.take(), (Lines{"FileMoved " + file("a") + " " + file("b")}));

    WriteFile(file("tree\\leaf"), "l");
    EXPECT_TRUE(RunDeleteFileEvent(operations, file("tree")));
    EXPECT_TRUE(RunDeleteFileEvent(operations, file("b")));
    // Deleting a directory takes its contents first: the leaf is recorded before the tree that
    // held it.
    EXPECT_EQ(log.take(), (Lines{"FileDeleted " + file("tree\\leaf"), "DirRemoved " + file("tree"),
                                 "FileDeleted " + file("b")}));

    EXPECT_TRUE(RunCreateDirectoryEvent(operations, file("new")));
    // The directory exists by now, so the call succeeds but adds no second DirCreated.
    EXPECT_TRUE(RunCreateDirectoryEvent(operations, file("new")));
    WriteFile(file("plain"), "p");
    // No directory can be made below a plain file; the call fails and records nothing.
    EXPECT_FALSE(RunCreateDirectoryEvent(operations, file("plain\\sub")));
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("new")}));
}

}  // namespace
}  // namespace pellam::installer
