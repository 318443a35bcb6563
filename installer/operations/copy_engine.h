#pragma once
// The copy engine: one file copied from a source reader to a destination
// writer, after a comparison rule allowed it, with a notifier told of the
// progress and a post-copy step run afterwards. A destination that exists
// is only replaced once the new content is complete beside it; one that is
// in use keeps its content and the new one waits for the next restart.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/installer/copyrules/copy_rules.h"
#include "core/installer/media/file_source.h"
#include "core/installer/media/package_reader.h"
#include "core/installer/media/unpacking_reader.h"
#include "installer/media/unpack_library.h"

namespace pellam::installer {

class InstallOperations;
class ProgressWindow;
struct CopyJob;

// ---- source readers ----
class CopySource {
public:
    virtual ~CopySource() = default;
    virtual bool open() = 0;
    // Up to `size` bytes: the number delivered, 0 at the end, -1 on an error.
    virtual int read(unsigned char* buffer, int size) = 0;
    virtual void close() = 0;
    // The block size in KB the reader works best with (0: no preference).
    virtual int preferredBlockKb() const { return 0; }
    // The file the bytes come from as they are, for rules that look at the
    // new file itself; nothing for packaged or unpacked streams.
    virtual std::optional<std::string> plainFile() const { return std::nullopt; }
    // What messages name as the source.
    virtual std::string name() const = 0;
    // Why the last pass could not read the source, in the user's words
    // (the disk and what is wrong with it); empty when nothing more is known.
    virtual std::string failure() const { return std::string(); }
};

class PlainFileSource : public CopySource {
public:
    explicit PlainFileSource(std::string path) : path_(std::move(path)) {}
    bool open() override;
    int read(unsigned char* buffer, int size) override;
    void close() override;
    int preferredBlockKb() const override { return 31; }
    std::optional<std::string> plainFile() const override { return path_; }
    std::string name() const override { return path_; }

private:
    std::string path_;
    win32::OwnedHandle file_;
};

// A stand-alone compressed file, unpacked through "cvunpack.dll". `held` is
// the run's library, loaded from `library` by the first copy that needs it
// and kept for the copies after it; without one, the source loads its own
// for the copy and frees it after.
class UnpackingFileSource : public CopySource {
public:
    explicit UnpackingFileSource(std::string path, std::string library = kUnpackLibraryName,
                                 UnpackLibrary* held = nullptr)
        : path_(std::move(path)), library_(std::move(library)), held_(held) {}
    bool open() override;
    int read(unsigned char* buffer, int size) override;
    void close() override;
    int preferredBlockKb() const override { return 31; }
    std::string name() const override { return path_; }

private:
    UnpackLibrary& entries() { return held_ != nullptr ? *held_ : own_; }

    std::string path_;
    std::string library_;
    UnpackLibrary* held_;
    UnpackLibrary own_;
    FileSource input_;
    std::unique_ptr<UnpackingReader> reader_;
};

// One entry of the packages on the distribution disks, as stored or unpacked
// through "cvunpack.dll" (`library` and `held` as for UnpackingFileSource).
class PackagedEntrySource : public CopySource {
public:
    // `unpackedSize`: what the unpacked stream must come to (its entry's size).
    PackagedEntrySource(PackageReader reader, bool unpack, std::string name,
                        std::string library = kUnpackLibraryName,
                        std::int64_t unpackedSize = UnpackingReader::kAnySize, UnpackLibrary* held = nullptr)
        : reader_(std::move(reader)),
          unpack_(unpack),
          name_(std::move(name)),
          library_(std::move(library)),
          unpackedSize_(unpackedSize),
          held_(held) {}
    bool open() override;
    int read(unsigned char* buffer, int size) override;
    void close() override;
    int preferredBlockKb() const override { return PackageReader::kPreferredBlockKb; }
    std::string name() const override { return name_; }
    // What a checking source asks after a failed read.
    const PackageReader& packageReader() const { return reader_; }
    bool unpacks() const { return unpack_; }

private:
    UnpackLibrary& entries() { return held_ != nullptr ? *held_ : own_; }

    PackageReader reader_;
    bool unpack_;
    std::string name_;
    std::string library_;
    std::int64_t unpackedSize_;
    UnpackLibrary* held_;
    UnpackLibrary own_;
    std::unique_ptr<UnpackingReader> unpacker_;
};

// ---- comparison rule ----
class ComparisonRule {
public:
    ComparisonRule(int rule, int selector) : rule_(rule), selector_(selector) {}
    int selector() const { return selector_; }
    int number() const { return rule_; }
    // The version-resource rule needs the new file, which a stream only
    // gives once it has been written.
    bool needsNewFile(const CopySource& source) const { return rule_ == 3 && !source.plainFile(); }
    // The answer for the new file `newFile` (the source file, or the
    // temporary one) against the job's destination.
    int answer(InstallOperations& operations, CopyJob& job, const std::string& newFile);

    // The product version rule 4 compares with and records (logValueA, B).
    std::uint32_t productHigh = 0;
    std::uint32_t productLow = 0;

private:
    int rule_;
    int selector_;
};

// ---- destination writers ----
class DestinationWriter {
public:
    virtual ~DestinationWriter() = default;
    // Opens `path` for the copy's bytes.
    virtual bool open(const std::string& path) = 0;
    // The copy's blocks are gathered and written in pieces of kWriteSize:
    // a failure shows at the write that flushes or at the close.
    virtual bool write(const unsigned char* data, DWORD size);
    // Writes what is gathered.
    bool flush();
    // The last-write time given on the handle the bytes went through, once
    // they are all written.
    bool stamp(const FILETIME& lastWrite);
    virtual bool close();
    static constexpr DWORD kWriteSize = 64 * 1024;
    // Takes away what a failed copy wrote (the file, or the appended part).
    // False when it could not be taken away.
    virtual bool discard(const std::string& path) = 0;
    // The record that lets an undo take away what the copy is about to
    // write into `path`, put on the log before the file is opened: a copy
    // cut short (the process killed, the machine down) leaves nothing that
    // no log knows. Made once for a path and a log, however many times the
    // copy is tried again. False when it did not reach the log (nothing is
    // to be written then).
    bool recordAhead(InstallOperations& operations, const std::string& path);
    // The complete new file has taken the name `path` from its temporary
    // file: its record under that name; false when the record did not reach
    // the log (the caller takes the copy back).
    virtual bool complete(InstallOperations& operations, const std::string& path) = 0;
    // Whether an existing destination is written in place (kept and grown)
    // rather than replaced.
    virtual bool writesInPlace() const { return false; }

protected:
    // Forgets what has not been written yet.
    void drop() { pendingSize_ = 0; }
    // The record recordAhead makes.
    virtual bool logAhead(InstallOperations& operations, const std::string& path) = 0;
    win32::OwnedHandle file_;

private:
    DWORD pendingSize_ = 0;
    // What recordAhead has put on which log.
    std::vector<std::pair<const void*, std::string>> recordedAhead_;
};

// Creates a new file; logged as created.
class CreateWriter : public DestinationWriter {
public:
    bool open(const std::string& path) override;
    bool discard(const std::string& path) override;
    bool complete(InstallOperations& operations, const std::string& path) override;

protected:
    bool logAhead(InstallOperations& operations, const std::string& path) override;
};

// Appends to an existing file (its old size logged) or creates it.
class AppendWriter : public DestinationWriter {
public:
    bool open(const std::string& path) override;
    bool discard(const std::string& path) override;
    bool complete(InstallOperations& operations, const std::string& path) override;
    bool writesInPlace() const override { return true; }

protected:
    bool logAhead(InstallOperations& operations, const std::string& path) override;

private:
    std::optional<std::uint32_t> oldSize_;
};

// ---- notifiers ----
class CopyNotifier {
public:
    virtual ~CopyNotifier() = default;
    virtual void begin(const CopyJob&) {}
    // `kb` more done; false asks to cancel.
    virtual bool progress(int kb) = 0;
};

// Dispatches window messages between blocks; never cancels.
class MessageNotifier : public CopyNotifier {
public:
    bool progress(int kb) override;
};

// The progress window's texts and gauge, and the user's cancel request.
class ProgressNotifier : public CopyNotifier {
public:
    ProgressNotifier(ProgressWindow& window, const int& cancelRequested, bool decompressing, std::string status)
        : window_(window), cancelRequested_(cancelRequested), decompressing_(decompressing), status_(std::move(status)) {}
    void begin(const CopyJob& job) override;
    bool progress(int kb) override;

private:
    ProgressWindow& window_;
    const int& cancelRequested_;
    bool decompressing_;
    std::string status_;
};

// ---- post-copy steps ----
class PostCopyStep {
public:
    virtual ~PostCopyStep() = default;
    // False when the step failed (reported by the operation that failed).
    virtual bool run(InstallOperations& operations, const CopyJob& job) = 0;
    // Whether `destination` is a shared file whose count decides over it:
    // one that exists is replaced without a backup or a record of its own,
    // since putting it back could undo a newer version other products count.
    virtual bool countsShares(const std::string& destination) const {
        (void)destination;
        return false;
    }
};

class NoPostStep : public PostCopyStep {
public:
    bool run(InstallOperations&, const CopyJob&) override { return true; }
};

// The product version in "cvver.ini" of the destination directory.
class VersionRecordStep : public PostCopyStep {
public:
    VersionRecordStep(std::uint32_t high, std::uint32_t low) : high_(high), low_(low) {}
    bool run(InstallOperations& operations, const CopyJob& job) override;

private:
    std::uint32_t high_, low_;
};

// The file's shared count, copied or skipped alike.
class SharedCountStep : public PostCopyStep {
public:
    bool run(InstallOperations& operations, const CopyJob& job) override;
    bool countsShares(const std::string& destination) const override;
};

// Whether shared counts are kept for `path`: inside the system or the
// common-files directory.
bool IsSharedFilePlace(const std::string& path);

// ---- the job ----
struct CopyJob {
    enum Result : int { kCopied = 0, kNotCopied = 1, kFailed = 2, kCancelled = 3 };
    enum InUseMode : int { kAskOrDefer = 0, kDefer = 1, kAskOrFail = 2 };

    CopyJob(CopySource& source, ComparisonRule& rule, DestinationWriter& destination, CopyNotifier& notifier,
            PostCopyStep& postStep)
        : source(source), rule(rule), destination(destination), notifier(notifier), postStep(postStep) {}

    int result = kFailed;
    bool viaTemp = false;
    std::uint32_t sizeKb = 0;
    int inUseMode = kAskOrDefer;
    bool setTimeStamp = false;
    bool showErrors = true;
    bool deferredToRestart = false;
    std::string destPath;
    std::string tempPath;
    SYSTEMTIME fileTime = {};
    // The source's size, for the size rule.
    std::int32_t sourceSize = 0;
    // The user's confirmed stop of the installation (nullptr: none can come):
    // a pass that fails after it counts as cancelled and is not reported.
    const int* cancelRequested = nullptr;

    CopySource& source;
    ComparisonRule& rule;
    DestinationWriter& destination;
    CopyNotifier& notifier;
    PostCopyStep& postStep;
};

// "cvver.ini" beside the destination, and the version it records for the
// destination ("0.0.0.0" when none).
std::string VersionRecordFile(const std::string& destination);
std::string ReadVersionRecord(const std::string& destination);

// What the version resource of a file says: nothing for an unversioned
// file; false when it cannot be read.
bool ReadFileVersionFacts(const std::string& path, std::optional<FileVersionFacts>& facts);

// The buffer the copies read into, allocated once for the run; nullptr
// when it cannot be.
unsigned char* CopyBuffer();
constexpr int kCopyBufferKb = 32;

// Whether the system's file-version lookup reports the file in use.
bool FileInUse(const std::string& path);

// One pass of the copy (no failure report of its own beyond the parts').
void RunCopy(InstallOperations& operations, CopyJob& job);
// The copy with its failure report (Retry when the job shows errors) and
// its post-copy step; true for result 0 or 1.
bool RunCopyReported(InstallOperations& operations, CopyJob& job);

}  // namespace pellam::installer
