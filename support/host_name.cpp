/*
 * Moves a name between its three states: in place, in its own block, or borrowed. The last byte
 * tells which, and so whether the block is freed. Assign and Take overwrite the old state unseen,
 * so a name already in use goes through Release first.
 */
#include "support/host_name.h"

#include <cstring>
#include <utility>

HostName::HostName(HostName&& other) noexcept { Take(other); }

// Moves other's name here, copying it when it is borrowed: the place it
// goes may outlive the listing that lent it.
void HostName::Take(HostName& other) {
  if (other.Tag() == kBorrowed) {
    Assign(other.view());
  } else {
    // Copies tag, pointer and size together; emptying other afterwards leaves the block one owner.
    std::memcpy(inline_, other.inline_, sizeof inline_);
  }
  other.SetInline(0);
}

HostName& HostName::operator=(const HostName& other) {
  if (this != &other) {
    // On self-assignment this would destroy the bytes before view() reads them.
    Release();
    Assign(other.view());
  }
  return *this;
}

HostName& HostName::operator=(HostName&& other) noexcept {
  if (this != &other) {
    Release();
    Take(other);
  }
  return *this;
}

void swap(HostName& a, HostName& b) noexcept {
  char held[sizeof a.inline_];
  std::memcpy(held, a.inline_, sizeof held);
  std::memcpy(a.inline_, b.inline_, sizeof held);
  std::memcpy(b.inline_, held, sizeof held);
}

void HostName::Borrow(std::string_view s) {
  // s must not view this name's own bytes, which end here.
  Release();
  if (s.size() <= kInlineMost) {
    Assign(s);
    return;
  }
  heap_.bytes = const_cast<char*>(s.data());
  heap_.size = static_cast<uint32_t>(s.size());
  inline_[kInlineMost] = static_cast<char>(kBorrowed);
}

void HostName::Assign(std::string_view s) {
  if (s.size() <= kInlineMost) {
    std::memcpy(inline_, s.data(), s.size());
    // Nine bytes give tag 6; with fifteen, tag and closing zero are the same byte.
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
  if (Tag() == kOnHeap) delete[] heap_.bytes;
  SetInline(0);
}
