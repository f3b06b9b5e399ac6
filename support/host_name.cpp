#include "support/host_name.h"

#include <cstring>
#include <utility>

HostName::HostName(HostName&& other) noexcept {
  std::memcpy(inline_, other.inline_, sizeof inline_);
  other.SetInline(0);
}

HostName& HostName::operator=(const HostName& other) {
  if (this != &other) {
    Release();
    Assign(other.view());
  }
  return *this;
}

HostName& HostName::operator=(HostName&& other) noexcept {
  if (this != &other) {
    Release();
    std::memcpy(inline_, other.inline_, sizeof inline_);
    other.SetInline(0);
  }
  return *this;
}

void HostName::Assign(std::string_view s) {
  if (s.size() <= kInlineMost) {
    std::memcpy(inline_, s.data(), s.size());
    SetInline(s.size());
    return;
  }
  char* bytes = new char[s.size() + 1];
  std::memcpy(bytes, s.data(), s.size());
  bytes[s.size()] = '\0';
  heap_.bytes = bytes;
  heap_.size = static_cast<uint32_t>(s.size());
  inline_[kInlineMost] = static_cast<char>(kOnHeap);
}

void HostName::Release() {
  if (OnHeap()) delete[] heap_.bytes;
  SetInline(0);
}
