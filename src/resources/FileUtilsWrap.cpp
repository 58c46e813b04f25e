/*
 * Binds FileUtils to the script side. The free functions in the unnamed namespace adapt its
 * members to signatures the lunex templates can take, and most just forward. The first Register
 * puts them under their script names, with paired getters and setters for the roots and read-only
 * entries for the constants. The second Register does the same for the singleton base, through
 * which scripts reach the instance. Roots set from scripts land in the same process-wide state
 * that C++ path resolution reads.
 */
#include "resources/FileUtilsWrap.h"

#include <optional>
#include <string>
#include <vector>

#include "lunex/Wrap.h"

namespace {

using Framework::FileUtils;
using Strings = lunex::ArrayPtr<std::string>;

// Instance members: scripts call them on FileUtils.Instance.
void Init(FileUtils&) { FileUtils::Init(); }
// Needs `self`, unlike Init, because the set of marked paths is a member of the object and not
// static.
void SetLocalNew(FileUtils& self, const std::string& path) { self.SetLocalNew(path); }
bool IsLocalNew(FileUtils& self, const std::string& path) { return self.IsLocalNew(path); }

// Drops the bool result. A refused root shows up in the log, and a script can read
// RemoteResRootPath to see which value holds.
void SetRemoteResRootPath(const std::string& root) { FileUtils::SetRemoteResRootPath(root); }
std::string GetAssetNameInBundle(const std::string& path) { return FileUtils::GetAssetNameInBundle(path); }
std::string UnifyPath(const std::string& path) { return FileUtils::UnifyPath(path); }
std::string GetFileExtention(const std::string& file) { return FileUtils::GetFileExtention(file); }
// Engine types reach scripts by their full names.
std::optional<std::string> GetAssetTypeByExtension(const std::string& file) {
    const engine::TypeInfo* type = FileUtils::GetAssetTypeByExtension(file);
    // No known type becomes an empty optional; "a.png" gives the full name of Texture2D.
    return type != nullptr ? std::optional<std::string>(type->FullName()) : std::nullopt;
}
// Default arguments are not part of a function's type, so the short form needs its own function.
// It leaves the resource type at 0.
std::string FullPathForFile1(const std::string& path) { return FileUtils::FullPathForFile(path); }
std::string FullPathForFile2(const std::string& path, int type) { return FileUtils::FullPathForFile(path, type); }
// The file adapters do not catch: an exception from FileUtils passes through them to the lunex
// caller. DeleteFile and DeleteDirectory log their deletion failures instead.
void CheckDirExists(const std::string& dir) { FileUtils::CheckDirExists(dir); }
void CheckDirExistsForFile(const std::string& file) { FileUtils::CheckDirExistsForFile(file); }
void DeleteDir(const std::string& dir) { FileUtils::DeleteDir(dir); }
void DeleteFile(const std::string& file) { FileUtils::DeleteFile(file); }
// Returned as a double, which holds whole numbers exactly up to 2^53, far above real file sizes.
double GetFileLength(const std::string& file) { return static_cast<double>(FileUtils::GetFileLength(file)); }
// A byte vector converts to a span and not to a string_view, which selects the byte form of
// WriteFile. The append flag stays false, so the target is replaced.
void WriteFile2(const std::vector<std::uint8_t>& bytes, const std::string& path) { FileUtils::WriteFile(bytes, path); }
void WriteFile3(const std::vector<std::uint8_t>& bytes, const std::string& path, bool append) {
    FileUtils::WriteFile(bytes, path, append);
}
void CopyDirectory(const std::string& src, const std::string& dst) { FileUtils::CopyDirectory(src, dst); }
// Uses the defaults: the folder itself goes too, and there are no ignore lists.
void DeleteDirectory1(const std::string& dir) { FileUtils::DeleteDirectory(dir); }
void DeleteDirectory2(const std::string& dir, bool all) { FileUtils::DeleteDirectory(dir, all); }
// FileUtils reads the list during the call and keeps no pointer to it, so it need not outlive the
// call. A null pointer means that nothing is ignored.
void DeleteDirectory3(const std::string& dir, bool all, Strings ignoreDirs) {
    FileUtils::DeleteDirectory(dir, all, ignoreDirs.get());
}
void DeleteDirectory4(const std::string& dir, bool all, Strings ignoreDirs, Strings ignoreFiles) {
    FileUtils::DeleteDirectory(dir, all, ignoreDirs.get(), ignoreFiles.get());
}

std::string StreamingAssetsPath() { return FileUtils::StreamingAssetsPath(); }
std::string FILE_SYMBOL() { return FileUtils::FILE_SYMBOL(); }
std::string OUTER_FILE_SYMBOL() { return FileUtils::OUTER_FILE_SYMBOL(); }
std::string PackageResRootPath() { return FileUtils::PackageResRootPath(); }
std::string LocalResRootPath() { return FileUtils::LocalResRootPath(); }
std::string LocalTempResRootPath() { return FileUtils::LocalTempResRootPath(); }
std::string LocalTempResRootPath2() { return FileUtils::LocalTempResRootPath2(); }
std::optional<std::string> RemoteResRootPath() { return FileUtils::RemoteResRootPath(); }
// Taken by value and moved on, so the string goes into the shared roots without a further copy.
// These setters check nothing; the remote root below is the one that is vetted.
void SetStreamingAssetsPath(std::string v) { FileUtils::SetStreamingAssetsPath(std::move(v)); }
void SetFILE_SYMBOL(std::string v) { FileUtils::SetFILE_SYMBOL(std::move(v)); }
void SetOUTER_FILE_SYMBOL(std::string v) { FileUtils::SetOUTER_FILE_SYMBOL(std::move(v)); }
void SetPackageResRootPath(std::string v) { FileUtils::SetPackageResRootPath(std::move(v)); }
// The value should end in '/', since BundleModePathForFile joins the file path to it directly.
void SetLocalResRootPath(std::string v) { FileUtils::SetLocalResRootPath(std::move(v)); }
void SetLocalTempResRootPath(std::string v) { FileUtils::SetLocalTempResRootPath(std::move(v)); }
void SetLocalTempResRootPath2(std::string v) { FileUtils::SetLocalTempResRootPath2(std::move(v)); }
// The same rule as SetRemoteResRootPath: a refused root is logged and the old one stays.
void SetRemoteRoot(std::optional<std::string> v) { FileUtils::AssignRemoteResRootPath(std::move(v)); }

// Returns a reference, so calls made through it work on the object that C++ code gets from
// FileUtils::Instance().
FileUtils& Instance() { return FileUtils::Instance(); }
bool Exists() { return FileUtils::Exists(); }

}  // namespace

// Entries belong to the class opened last, so the additions have to stay between OpenClass and
// CloseClass. A new FileUtils member reaches scripts once it has an entry here.
void Framework_FileUtilsWrap::Register(lunex::LuaState& L) {
    using T = FileUtils;
    // The second argument names the base class, the type that the other Register opens with Exists
    // and Instance.
    L.OpenClass(T::StaticType(), &Framework::Singleton<T>::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("Init", lunex::Fn<&Init>);
    L.AddFunction("SetRemoteResRootPath", lunex::Fn<&SetRemoteResRootPath>);
    L.AddFunction("SetLocalNew", lunex::Fn<&SetLocalNew>);
    L.AddFunction("IsLocalNew", lunex::Fn<&IsLocalNew>);
    L.AddFunction("GetAssetNameInBundle", lunex::Fn<&GetAssetNameInBundle>);
    L.AddFunction("UnifyPath", lunex::Fn<&UnifyPath>);
    L.AddFunction("GetAssetTypeByExtension", lunex::Fn<&GetAssetTypeByExtension>);
    L.AddFunction("GetFileExtention", lunex::Fn<&GetFileExtention>);
    // Both forms share one script name. They are separate C++ functions because the address of an
    // overloaded name is ambiguous as a template argument.
    L.AddFunction("FullPathForFile", lunex::Overloads<T, "FullPathForFile", &FullPathForFile1, &FullPathForFile2>);
    L.AddFunction("CheckDirExists", lunex::Fn<&CheckDirExists>);
    L.AddFunction("CheckDirExistsForFile", lunex::Fn<&CheckDirExistsForFile>);
    L.AddFunction("DeleteDir", lunex::Fn<&DeleteDir>);
    L.AddFunction("DeleteFile", lunex::Fn<&DeleteFile>);
    L.AddFunction("GetFileLength", lunex::Fn<&GetFileLength>);
    L.AddFunction("WriteFile", lunex::Overloads<T, "WriteFile", &WriteFile2, &WriteFile3>);
    L.AddFunction("CopyDirectory", lunex::Fn<&CopyDirectory>);
    // Four forms for one to four arguments; a new optional parameter needs a further adapter in
    // this list.
    L.AddFunction("DeleteDirectory", lunex::Overloads<T, "DeleteDirectory", &DeleteDirectory1, &DeleteDirectory2,
                                                      &DeleteDirectory3, &DeleteDirectory4>);
    // Lua's tostring() looks up this metamethod.
    L.AddFunction("__tostring", lunex::ToString);

    // The root getters return copies taken under the lock. An assignment from a script takes
    // effect for paths resolved afterwards, not for strings already handed out.
    L.AddVariable("StreamingAssetsPath", lunex::Getter<&StreamingAssetsPath>, lunex::Setter<&SetStreamingAssetsPath>);
    L.AddVariable("FILE_SYMBOL", lunex::Getter<&FILE_SYMBOL>, lunex::Setter<&SetFILE_SYMBOL>);
    L.AddVariable("OUTER_FILE_SYMBOL", lunex::Getter<&OUTER_FILE_SYMBOL>, lunex::Setter<&SetOUTER_FILE_SYMBOL>);
    L.AddVariable("PackageResRootPath", lunex::Getter<&PackageResRootPath>, lunex::Setter<&SetPackageResRootPath>);
    L.AddVariable("LocalResRootPath", lunex::Getter<&LocalResRootPath>, lunex::Setter<&SetLocalResRootPath>);
    L.AddVariable("LocalTempResRootPath", lunex::Getter<&LocalTempResRootPath>, lunex::Setter<&SetLocalTempResRootPath>);
    L.AddVariable("LocalTempResRootPath2", lunex::Getter<&LocalTempResRootPath2>,
                  lunex::Setter<&SetLocalTempResRootPath2>);
    // Assignment goes through SetRemoteRoot and so keeps the value as written: "/srv/res/" stays
    // as it is, while the SetRemoteResRootPath function would add the platform folder. Assigning
    // no value unsets the root.
    L.AddVariable("RemoteResRootPath", lunex::Getter<&RemoteResRootPath>, lunex::Setter<&SetRemoteRoot>);
    // From here on the entries are constants: the getter takes the address of the static data
    // member itself, and the null setter fits objects that are const in C++.
    L.AddVariable("DirectRootPath", lunex::Getter<&T::DirectRootPath>, nullptr);
    L.AddVariable("AssetRootInBundle", lunex::Getter<&T::AssetRootInBundle>, nullptr);
    L.AddVariable("LuaBundleRootDir", lunex::Getter<&T::LuaBundleRootDir>, nullptr);
    L.AddVariable("LuaBundleRootDir_32", lunex::Getter<&T::LuaBundleRootDir_32>, nullptr);
    L.AddVariable("LuaBundleRootDir_64", lunex::Getter<&T::LuaBundleRootDir_64>, nullptr);
    L.AddVariable("LuaBytesRootDir", lunex::Getter<&T::LuaBytesRootDir>, nullptr);
    L.AddVariable("LuaBytesRootDir_32", lunex::Getter<&T::LuaBytesRootDir_32>, nullptr);
    L.AddVariable("LuaBytesRootDir_64", lunex::Getter<&T::LuaBytesRootDir_64>, nullptr);
    L.AddVariable("LuaBytesExt", lunex::Getter<&T::LuaBytesExt>, nullptr);
    L.AddVariable("ASSET_BUNDLE_EXTENSION", lunex::Getter<&T::ASSET_BUNDLE_EXTENSION>, nullptr);
    // The extension entries are lists of strings, apart from Extension_SkeltaSkeletonData, which
    // is a single name ending.
    L.AddVariable("Extension_Texture", lunex::Getter<&T::Extension_Texture>, nullptr);
    L.AddVariable("Extension_Material", lunex::Getter<&T::Extension_Material>, nullptr);
    L.AddVariable("Extension_SceneNode", lunex::Getter<&T::Extension_SceneNode>, nullptr);
    L.AddVariable("Extension_Text", lunex::Getter<&T::Extension_Text>, nullptr);
    L.AddVariable("Extension_Animator", lunex::Getter<&T::Extension_Animator>, nullptr);
    L.AddVariable("Extension_SkeltaSkeletonData", lunex::Getter<&T::Extension_SkeltaSkeletonData>, nullptr);
    L.AddVariable("LunexScripts_32", lunex::Getter<&T::LunexScripts_32>, nullptr);
    L.AddVariable("BootstrapScripts_32", lunex::Getter<&T::BootstrapScripts_32>, nullptr);
    L.AddVariable("LunexScriptsBundle_32", lunex::Getter<&T::LunexScriptsBundle_32>, nullptr);
    L.AddVariable("BootstrapScriptsBundle_32", lunex::Getter<&T::BootstrapScriptsBundle_32>, nullptr);
    L.AddVariable("LunexScripts_64", lunex::Getter<&T::LunexScripts_64>, nullptr);
    L.AddVariable("BootstrapScripts_64", lunex::Getter<&T::BootstrapScripts_64>, nullptr);
    L.AddVariable("LunexScriptsBundle_64", lunex::Getter<&T::LunexScriptsBundle_64>, nullptr);
    L.AddVariable("BootstrapScriptsBundle_64", lunex::Getter<&T::BootstrapScriptsBundle_64>, nullptr);
    L.AddVariable("LanguageRootDir", lunex::Getter<&T::LanguageRootDir>, nullptr);
    L.CloseClass();
}

// Describes the base type named in the OpenClass call above. Both entries are variables without a
// setter, so scripts read them without call brackets, as in FileUtils.Instance.
void Framework_Singleton_Framework_FileUtilsWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::Singleton<FileUtils>::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    // Lets a script ask whether the instance is there without going through Instance.
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
