#pragma once
// Making sure the IDE's diagram font "TRV10" is installed: copied from the
// distribution into the Windows Fonts folder, added for this session,
// registered in the Fonts key and announced. Reports nothing, fails nothing.
//
// The launcher runs it before every start of the JVM; the installer runs
// its variant once after copying its files. The two differ in the source
// file, in what an existing target file means, and in the registry key.

#include <string>

namespace pellam::launcher {

struct DiagramFontRules {
    // Target file already in the Fonts folder: carry on as if the copy had
    // worked (launcher), or stop without registering anything (installer).
    bool existingTargetCounts;
    // Registry key: by platform (launcher), or always the Windows 95
    // family's key (installer).
    bool keyByPlatform;
};

inline constexpr DiagramFontRules kLauncherFontRules{true, true};
inline constexpr DiagramFontRules kInstallerFontRules{false, false};

inline constexpr const char* kDiagramFontFace = "TRV10";
inline constexpr const char* kDiagramFontValueName = "TRV10 (TrueType)";
inline constexpr const char* kDiagramFontFileName = "trv10.ttf";
inline constexpr const char* kFontsKey95 = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
inline constexpr const char* kFontsKeyNT = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// The launcher's check, with the source file (installation directory
// followed by "\data\trv10.ttf").
void EnsureDiagramFont(const std::string& sourceFile, const DiagramFontRules& rules = kLauncherFontRules);

// The installer's variant: the source file is formatted from
// "%s\data\trv10.ttf" with the installation directory.
void EnsureDiagramFontAfterInstall(const std::string& installDirectory);

// Whether a font family with the face name is known to the screen device
// context right now.
bool DiagramFontInstalled();

}  // namespace pellam::launcher
