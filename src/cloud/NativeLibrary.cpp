#include "cloud/NativeLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "sdk/NativeStandIns.h"

namespace Halvane {

namespace {

struct State {
    std::mutex mutex;
    std::string folder;
    // Loaded libraries by path; kept open for the whole run, since resolved entries point into them.
    std::map<std::string, void*> handles;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void* NativeLibrary::Resolve(const std::string& library, const std::string& entry) {
    std::string folder;
    {
        // The folder is copied in its own scope because the mutex is not recursive: still holding
        // it at the second lock below would deadlock.
        std::lock_guard lock(S().mutex);
        folder = S().folder;
    }
    if (folder.empty()) {
        if (void* address = sdk::NativeStandIns::Find(library, entry)) return address;
        throw NativeEntryNotFound("native entry \"" + entry + "\" of library \"" + library + "\" cannot be found");
    }
    const std::string path = folder + "/lib" + library + ".so";
    std::lock_guard lock(S().mutex);
    void*& handle = S().handles[path];
    if (handle == nullptr) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            // Indexing the map has already inserted a null slot, so a failed load removes it
            // again.
            S().handles.erase(path);
            throw NativeEntryNotFound("native library \"" + path + "\" cannot be loaded for entry \"" + entry +
                                      "\": " + (why ? why : "unknown error"));
        }
    }
    dlerror();
    void* address = dlsym(handle, entry.c_str());
    if (address == nullptr) {
        throw NativeEntryNotFound("native entry \"" + entry + "\" cannot be found in \"" + path + "\"");
    }
    return address;
}

void NativeLibrary::SetLibraryFolder(std::string folder) {
    {
        std::lock_guard lock(S().mutex);
        S().folder = std::move(folder);
    }
    // Comes after the new folder is stored, so an entry that sees the new generation also resolves
    // against the new folder.
    ForgetResolvedEntries();
}

std::string NativeLibrary::LibraryFolder() {
    std::lock_guard lock(S().mutex);
    return S().folder;
}

void NativeLibrary::ForgetResolvedEntries() { generation_.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace Halvane
