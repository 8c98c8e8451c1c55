#include "live/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace easel::live {
namespace {

std::string errorText() { return std::strerror(errno); }

// The folder copies go to: $TMPDIR, else /tmp.
std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies `from` to a new file of its own (created exclusively, so nothing
// that was already there is followed or overwritten); the copy's path in
// `to`. An empty result on success, else what went wrong.
std::string copyToOwnFile(const std::string& from, std::string& to) {
  static std::atomic<unsigned> count{0};
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "cannot open " + from + ": " + errorText();
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    const std::string why = "cannot read " + from + ": " + errorText();
    ::close(in);
    return why;
  }
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    to = tempFolder() + "/easel-live-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + "-" +
         baseName(from);
    out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const std::string why = "cannot make a copy of " + from + " in " + tempFolder() + ": " + errorText();
    ::close(in);
    return why;
  }
  std::string why;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      why = "cannot read " + from + ": " + errorText();
      break;
    }
    for (ssize_t done = 0; done < got && why.empty();) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) why = "cannot write " + to + ": " + errorText();
      else done += put;
    }
    if (!why.empty()) break;
  }
  ::close(in);
  if (::close(out) != 0 && why.empty()) why = "cannot write " + to + ": " + errorText();
  if (!why.empty()) ::unlink(to.c_str());
  return why;
}

struct SegmentSearch {
  const link_map* object;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>>* segments;
};

int collectSegments(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<SegmentSearch*>(data);
  if (info->dlpi_addr != search->object->l_addr || info->dlpi_name == nullptr ||
      std::strcmp(info->dlpi_name, search->object->l_name) != 0) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    search->segments->emplace_back(begin, begin + header.p_memsz);
  }
  return 1;
}

}  // namespace

std::unique_ptr<Module> Module::load(const std::string& path, std::string& why) {
  std::unique_ptr<Module> module(new Module());
  module->sourcePath_ = path;
  why = copyToOwnFile(path, module->copyPath_);
  if (!why.empty()) return nullptr;
  // Every symbol now, so that one the build left undefined refuses the
  // module here, before the old code has been let go; its own symbols stay
  // out of the global scope, where the next build's would meet them.
  module->handle_ = ::dlopen(module->copyPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The mapping stays once loaded; the file is not needed again.
  ::unlink(module->copyPath_.c_str());
  if (module->handle_ == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : "the module could not be loaded";
    // The loader names the copy, which is gone already.
    const std::string copyPrefix = module->copyPath_ + ": ";
    if (why.compare(0, copyPrefix.size(), copyPrefix) == 0) why.erase(0, copyPrefix.size());
    return nullptr;
  }
  module->makeApp_ = reinterpret_cast<MakeApp>(::dlsym(module->handle_, kMakeAppSymbol));
  link_map* object = nullptr;
  if (::dlinfo(module->handle_, RTLD_DI_LINKMAP, &object) == 0 && object != nullptr) {
    SegmentSearch search{object, &module->segments_};
    ::dl_iterate_phdr(collectSegments, &search);
  }
  // The program's main, if the module holds one: the search runs through the
  // module's own dependencies too, whose main would be none of its code.
  void* main = ::dlsym(module->handle_, "main");
  if (main != nullptr && module->contains(main)) module->main_ = reinterpret_cast<Main>(main);
  return module;
}

Module::~Module() {
  if (handle_ != nullptr && !kept_) ::dlclose(handle_);
}

bool Module::contains(const void* address) const {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const auto& segment : segments_) {
    if (at >= segment.first && at < segment.second) return true;
  }
  return false;
}

}  // namespace easel::live
