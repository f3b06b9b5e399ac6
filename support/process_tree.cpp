/*
 * Finds the descendants of a process by scanning /proc and signals them. ProcessTreeOf starts a
 * list with the root, and GrowProcessTree extends it from one snapshot of the running processes.
 * The list belongs to the caller and nothing is kept between calls, so a child started after the
 * last GrowProcessTree gets no signal until that is called again.
 */
#include "support/process_tree.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/dir_names.h"

namespace {

struct ProcessStat {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = 0;
  unsigned long long start = 0;
};

// Reads /proc/PID/stat: the name in parentheses may hold blanks and ")",
// so the fields are counted from the last ")".
bool ReadStat(pid_t pid, ProcessStat& st) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  char* p = std::strrchr(buf, ')');
  if (!p) return false;
  // After ")": state, parent, then field 22 of the line, the start time,
  // is the 20th.
  char* fields[20] = {};
  char* save = nullptr;
  int count = 0;
  for (char* tok = strtok_r(p + 1, " ", &save); tok && count < 20;
       tok = strtok_r(nullptr, " ", &save))
    fields[count++] = tok;
  if (count < 20) return false;
  st.pid = pid;
  st.state = fields[0][0];
  st.parent = static_cast<pid_t>(std::atol(fields[1]));
  st.start = std::strtoull(fields[19], nullptr, 10);
  return true;
}

bool Running(const ProcessStat& st) { return st.state != 'Z' && st.state != 'X'; }

// A vanished process, a zombie and a pid with another start time all count as ended.
bool StillRuns(const TreeProcess& p) {
  ProcessStat st;
  return ReadStat(p.pid, st) && st.start == p.start && Running(st);
}

bool Contains(const std::vector<TreeProcess>& tree, pid_t pid) {
  for (const TreeProcess& p : tree)
    if (p.pid == pid) return true;
  return false;
}

std::vector<ProcessStat> AllProcesses() {
  std::vector<ProcessStat> all;
  int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return all;
  std::vector<std::string> names;
  bool read = ReadNewHostNames(proc, names);
  close(proc);
  if (!read) return all;
  for (const std::string& name : names) {
    char* end = nullptr;
    long pid = std::strtol(name.c_str(), &end, 10);
    // "self" parses as 0 and is skipped; a process that ends before its stat is read is left out
    // below.
    if (pid <= 0 || *end != '\0') continue;
    ProcessStat st;
    if (ReadStat(static_cast<pid_t>(pid), st) && Running(st)) all.push_back(st);
  }
  return all;
}

}  // namespace

std::vector<TreeProcess> ProcessTreeOf(pid_t pid) {
  ProcessStat st;
  if (!ReadStat(pid, st) || !Running(st)) return {};
  std::vector<TreeProcess> tree = {{pid, st.start}};
  GrowProcessTree(tree);
  return tree;
}

void GrowProcessTree(std::vector<TreeProcess>& tree) {
  std::vector<TreeProcess> live;
  for (const TreeProcess& p : tree)
    if (StillRuns(p)) live.push_back(p);
  // Ended members must go before the scan: Contains compares pids alone, so a reused pid would
  // bring in a stranger's children.
  tree = live;
  std::vector<ProcessStat> all = AllProcesses();
  // Each round adds a level; a round that adds nothing ends it.
  for (bool added = true; added;) {
    added = false;
    // The snapshot may list a child before its parent: with root 10, then 30 (parent 20) and 20
    // (parent 10), round one adds 20, round two 30, round three nothing.
    for (const ProcessStat& st : all) {
      if (Contains(tree, st.pid) || !Contains(tree, st.parent)) continue;
      tree.push_back({st.pid, st.start});
      added = true;
    }
  }
}

void SignalProcessTree(const std::vector<TreeProcess>& tree, int sig) {
  for (const TreeProcess& p : tree)
    if (StillRuns(p)) kill(p.pid, sig);
}
