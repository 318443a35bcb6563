// The installer's path value and the search places, natively.

#include "core/installer/fpath/path_name.h"
#include "core/installer/fpath/search_places.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>

namespace pellam::installer {
namespace {

// A literal that From refuses makes value() throw, so a mistyped test path fails its test at once
// instead of passing on an empty result.
PathName P(const std::string& text) { return PathName::From(text).value(); }

// The marker keeps a refused operation apart from one that gives an empty path; both would
// otherwise read as "".
std::string Text(const std::optional<PathName>& path) { return path ? path->text() : "<none>"; }

TEST(PathName, HoldsAtMost259CharactersAndNoNul) {
    // 259 characters are the last length accepted and 260 the first refused. The third text is
    // built with an explicit length of 3, since a plain literal would end at the embedded zero and
    // be accepted as "a".
    EXPECT_TRUE(PathName::From(std::string(259, 'a')));
    EXPECT_FALSE(PathName::From(std::string(260, 'a')));
    EXPECT_FALSE(PathName::From(std::string("a\0b", 3)));
}

struct SplitCase {
    const char* path;
    const char* directory;
    const char* fileName;
    const char* root;  // rootOf without backslash
    bool isRoot;
};

class PathSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, GivesDirectoryNameAndRoot) {
    const SplitCase& c = GetParam();
    const PathName path = P(c.path);
    // A drive alone keeps its colon form as its directory, so "d:\x.txt" gives "d:" without the
    // backslash; join has to put it back.
    EXPECT_EQ(directoryOf(path).text(), c.directory);
    EXPECT_EQ(fileNameOf(path).text(), c.fileName);
    EXPECT_EQ(Text(rootOf(path, false)), c.root);
    EXPECT_EQ(Text(rootOf(path, true)), *c.root ? std::string(c.root) + "\\" : "");
    EXPECT_EQ(isRoot(path), c.isRoot);
}

const SplitCase kSplitCases[] = {
    {"c:\\dir\\name.ext", "c:\\dir", "name.ext", "c:", false},
    {"d:\\x.txt", "d:", "x.txt", "d:", false},
    {"d:", "d:", "", "d:", true},
    {"d:\\", "d:", "", "d:", true},
    {"c:x.txt", "c:", "x.txt", "c:", false},
    {"\\\\srv\\share\\dir\\f.dll", "\\\\srv\\share\\dir", "f.dll", "\\\\srv\\share", false},
    {"\\\\srv\\share", "\\\\srv", "share", "\\\\srv\\share", true},
    {"\\\\srv\\share\\", "\\\\srv\\share", "", "\\\\srv\\share", true},
    {"rel\\a.b.c", "rel", "a.b.c", "", false},
    {"c:/mixed/sep.txt", "c:/mixed", "sep.txt", "c:", false},
    {"name", "", "name", "", false},
};

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique. Paths that differ only in their separators become the same text, so the index is
// appended: the first case is "c__dir_name_ext_0". The cast is needed because isalnum is undefined
// for negative char values.
std::string SplitName(const testing::TestParamInfo<SplitCase>& info) {
    std::string name;
    for (const char* p = info.param.path; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathSplit, testing::ValuesIn(kSplitCases), SplitName);

TEST(PathName, JoinInsertsOneBackslash) {
    // The directory comes back as "d:", and the backslash must be inserted even after a colon:
    // "d:sub" would be relative to the drive's current directory.
    EXPECT_EQ(Text(join(directoryOf(P("d:\\x.txt")), "sub")), "d:\\sub");
    EXPECT_EQ(Text(join(P("c:\\dir\\"), "f")), "c:\\dir\\f");
    EXPECT_EQ(Text(join(P(""), "f")), "f");
    EXPECT_EQ(Text(replaceDirectory(P("a:\\setup\\cvmain.exe"), P("c:\\"))), "c:\\cvmain.exe");
    // A result that would not fit is refused, not cut.
    EXPECT_FALSE(join(P(std::string(250, 'd')), "123456789"));
    // The backslash counts towards the limit: 249 + 1 + 9 is 259 and fits, while 250 + 1 + 9 is
    // 260.
    EXPECT_TRUE(join(P(std::string(249, 'd')), "123456789"));
}

TEST(PathName, ExtensionOperations) {
    // The rows cover an extension given with or without its dot, an empty one that removes the
    // old, and a dot in a directory name that is not taken for an extension. With '_', an
    // extension of three or more characters has its last one replaced, a shorter one grows by one,
    // and a missing one becomes "._".
    struct {
        const char* path;
        const char* extension;
        const char* replaced;
        const char* without;
        const char* lastChar;  // with '_'
    } cases[] = {
        {"c:\\a\\b.dll", "exe", "c:\\a\\b.exe", "c:\\a\\b", "c:\\a\\b.dl_"},
        {"c:\\a\\b.h", ".cpp", "c:\\a\\b.cpp", "c:\\a\\b", "c:\\a\\b.h_"},
        {"c:\\a.d\\b", "txt", "c:\\a.d\\b.txt", "c:\\a.d\\b", "c:\\a.d\\b._"},
        {"b.html", "", "b", "b", "b.htm_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Text(withExtension(P(c.path), c.extension)), c.replaced);
        EXPECT_EQ(withoutExtension(P(c.path)).text(), c.without);
        EXPECT_EQ(Text(withLastExtensionChar(P(c.path), '_')), c.lastChar);
    }
}

TEST(PathName, InsideAndSameFileCompareNormalizedWithoutCase) {
    EXPECT_TRUE(isInside(P("C:\\Program Files\\Pellam\\bin\\x.exe"), P("c:\\program files\\pellam")));
    EXPECT_TRUE(isInside(P("c:\\pellam\\x"), P("c:\\pellam\\")));
    // A directory is not inside itself, and the match must end at a component boundary, so
    // "pellam2" is not below "pellam". Dot-dot components are resolved first, otherwise the prefix
    // alone would let "c:\pellam\..\other\x" pass.
    EXPECT_FALSE(isInside(P("c:\\pellam"), P("c:\\pellam")));
    EXPECT_FALSE(isInside(P("c:\\pellam2\\x"), P("c:\\pellam")));
    EXPECT_FALSE(isInside(P("c:\\pellam\\..\\other\\x"), P("c:\\pellam")));
    EXPECT_TRUE(samePathText(P("C:\\Dir\\.\\Sub\\..\\F.TXT"), P("c:/dir//f.txt")));
    EXPECT_TRUE(samePathText(P("\\\\Srv\\Share\\x"), P("\\\\srv\\share\\x\\")));
    EXPECT_FALSE(samePathText(P("c:\\dir\\f.txt"), P("d:\\dir\\f.txt")));
    // Without a backslash after the colon the path depends on the drive's current directory, so
    // normalizing must not make the two equal.
    EXPECT_FALSE(samePathText(P("c:\\f.txt"), P("c:f.txt")));
}

TEST(PathName, UniqueNameCountsInThousands) {
    EXPECT_EQ(UniqueNameCandidate("tmp", 0), "tmp000.000");
    // The counter is split into thousands and remainder, three digits each: 1234 gives 001 and
    // 234.
    EXPECT_EQ(UniqueNameCandidate("tmp", 1234), "tmp001.234");
    std::set<std::string> taken = {"c:\\w\\tmp000.000", "c:\\w\\tmp000.001"};
    auto exists = [&](const PathName& p) { return taken.count(p.text()) > 0; };
    EXPECT_EQ(Text(uniqueName(P("c:\\w"), "tmp", exists)), "c:\\w\\tmp000.002");
    // With every candidate taken the search has to end and return nothing; an unbounded count
    // would hang here.
    EXPECT_FALSE(uniqueName(P("c:\\w"), "tmp", [](const PathName&) { return true; }));
}

TEST(SearchPlaces, PathElementsAreTrimmedAndEachDirectoryComesOnce) {
    // Spaces and tabs around an element are dropped, and so are empty elements. "C:\A\" repeats
    // "c:\a" because case and a trailing backslash do not count, and the spelling that came first
    // is kept.
    EXPECT_EQ(SplitSearchPath("c:\\a;; c:\\b ;\tC:\\A\\ ;;c:\\c"),
              (std::vector<std::string>{"c:\\a", "c:\\b", "c:\\c"}));
    EXPECT_TRUE(SplitSearchPath("").empty());
    EXPECT_TRUE(SplitSearchPath(" ; ;").empty());
}

// Free units of 10 KB, each figure worked by hand from the drive's geometry.
struct FreeUnitsCase {
    const char* name;
    std::uint32_t bytesPerSector, sectorsPerCluster, freeClusters;
    std::uint32_t units;
};

class FreeUnitsOfGeometry : public testing::TestWithParam<FreeUnitsCase> {};

TEST_P(FreeUnitsOfGeometry, IsWorkedOutIn64BitsAndSaturates) {
    const FreeUnitsCase& c = GetParam();
    EXPECT_EQ(FreeUnits(c.bytesPerSector, c.sectorsPerCluster, c.freeClusters), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, FreeUnitsOfGeometry,
    testing::Values(
        // 512 / 128 = 4 per cluster, x 2847 = 11388, / 80 = 142.35
        FreeUnitsCase{"EmptyFloppy", 512, 1, 2847, 142},
        // 4096 / 128 = 32, x 64 = 2048, / 80 = 25.6 (the 256 KB test drive)
        FreeUnitsCase{"SmallDrive", 512, 8, 64, 25},
        FreeUnitsCase{"NothingFree", 512, 8, 0, 0},
        // 64 / 128 is 0 before the clusters count: the order is kept
        FreeUnitsCase{"ClustersUnder128Bytes", 64, 1, 1000000, 0},
        // 1 TiB in 4 KB clusters: 32 x 2^28 = 2^33 (0 in 32 bits), / 80 = 107374182.4
        FreeUnitsCase{"OneTebibyte", 512, 8, 268435456u, 107374182u},
        // 10240-byte clusters: 80 x (2^32 - 1) / 80, the largest figure exactly
        FreeUnitsCase{"LargestFigure", 512, 20, 0xFFFFFFFFu, 0xFFFFFFFFu},
        // 20480-byte clusters: 160 x 2^31 / 80 = 2^32, one unit past it
        FreeUnitsCase{"OneUnitPastTheLargest", 512, 40, 0x80000000u, kMaxFreeUnits},
        // 64 TiB in 64 KB clusters: 512 x 2^30 / 80 = 6871947673.6
        FreeUnitsCase{"SixtyFourTebibytes", 512, 128, 0x40000000u, kMaxFreeUnits},
        FreeUnitsCase{"AbsurdGeometry", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, kMaxFreeUnits}),
    [](const testing::TestParamInfo<FreeUnitsCase>& info) { return std::string(info.param.name); });

TEST(SearchPlaces, FreeUnitsOfAByteCount) {
    EXPECT_EQ(FreeUnitsOfBytes(0), 0u);
    EXPECT_EQ(FreeUnitsOfBytes(10239), 0u);
    EXPECT_EQ(FreeUnitsOfBytes(10240), 1u);
    EXPECT_EQ(FreeUnitsOfBytes(262144), 25u);                       // 25.6
    EXPECT_EQ(FreeUnitsOfBytes(1099511627776ull), 107374182u);      // 1 TiB: 107374182.4
    EXPECT_EQ(FreeUnitsOfBytes(43980465100800ull), 0xFFFFFFFFu);    // (2^32 - 1) x 10240
    EXPECT_EQ(FreeUnitsOfBytes(43980465111040ull), kMaxFreeUnits);  // 2^32 x 10240
    EXPECT_EQ(FreeUnitsOfBytes(UINT64_MAX), kMaxFreeUnits);
}

TEST(SearchPlaces, DriveClassesAndWhichASearchCovers) {
    EXPECT_EQ(ClassifyDrive(DriveType::Removable, 4095), DriveClass::FloppyOrOther);
    EXPECT_EQ(ClassifyDrive(DriveType::Removable, 4096), DriveClass::LargeRemovable);
    EXPECT_EQ(ClassifyDrive(DriveType::Fixed, 0), DriveClass::Fixed);
    EXPECT_EQ(ClassifyDrive(DriveType::Remote, 0), DriveClass::Network);
    EXPECT_EQ(ClassifyDrive(DriveType::CdRom, 0), DriveClass::CdRom);
    EXPECT_EQ(ClassifyDrive(DriveType::Unknown, 99999), DriveClass::FloppyOrOther);

    const DriveClass all[] = {DriveClass::FloppyOrOther, DriveClass::Fixed, DriveClass::LargeRemovable,
                              DriveClass::Network, DriveClass::CdRom};
    std::vector<DriveClass> onlyCdRom;
    for (DriveClass c : all)
        if (DriveClassSearched(c, true, false, false)) onlyCdRom.push_back(c);
    EXPECT_EQ(onlyCdRom, std::vector<DriveClass>{DriveClass::CdRom});
    for (DriveClass c : all) EXPECT_EQ(DriveClassSearched(c, true, true, true), c != DriveClass::FloppyOrOther);
    EXPECT_TRUE(DriveClassSearched(DriveClass::LargeRemovable, false, true, false));
    EXPECT_TRUE(DriveClassSearched(DriveClass::Network, false, false, true));
}

}  // namespace
}  // namespace pellam::installer
