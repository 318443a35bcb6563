/*
 * Builds the message for a failed read of a packaged file from the fault, the disk map entry and
 * the disk labels. Damage found in the file as a whole names all the disks it spans, while a short
 * or absent part names just that part's disk.
 */
#include "core/installer/media/media_faults.h"

#include "core/installer/oplog/text_format.h"

namespace pellam::installer {

std::string QuotedDiskLabels(const std::vector<std::string>& labels, int first, int count) {
    std::string text;
    // A count below 1 is taken as 1, so at least one disk is named. First 2 with count 3 lists
    // disks 2, 3 and 4.
    for (int disk = first; disk < first + (count < 1 ? 1 : count); ++disk) {
        if (!text.empty()) text += ", ";
        text += "\"" + DiskLabel(labels, disk) + "\"";
    }
    return text;
}

std::string MediaFaultText(MediaFault fault, const DiskMapEntry& entry, const std::vector<std::string>& labels,
                           int part, const std::string& partPath) {
    // The whole file is known bad, not where: every disk it lies on is named.
    const std::string fileDisks = QuotedDiskLabels(labels, entry.diskIndex, entry.partCount);
    // `part` counts from 0 at the entry's first disk: part 1 of an entry starting on disk 2 lies
    // on disk 3.
    const std::string partDisk = QuotedDiskLabels(labels, entry.diskIndex + part, 1);
    switch (fault) {
        case MediaFault::kChecksumMismatch:
            return FormatText(MediaText(kTextFileDamaged), {entry.fileName, fileDisks});
        case MediaFault::kNotUnpackable:
            return FormatText(MediaText(kTextFileNotUnpackable), {entry.fileName, fileDisks});
        case MediaFault::kPartShort:
            return FormatText(MediaText(kTextPartShort), {partDisk, partPath, entry.fileName});
        case MediaFault::kPartAbsent:
            return FormatText(MediaText(kTextPartAbsent), {partDisk, partPath});
        case MediaFault::kDiskAbsent:
            return MissingDiskText(DiskLabel(labels, entry.diskIndex + part), partPath);
        case MediaFault::kNone:
        case MediaFault::kReadError:
            break;
    }
    return std::string();
}

}  // namespace pellam::installer
