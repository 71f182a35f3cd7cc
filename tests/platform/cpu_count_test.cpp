// The processors this process may run on: its affinity mask, no more than its cgroup's CPU
// limit. The cgroup files come from a table of the test's own, as /proc and /sys would give them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/plat_process.h"
#include "tests/test_support.h"

namespace {
std::map<std::string, std::string> files;

bool read_table(const char* path, std::string* text) {
  const auto it = files.find(path);
  if (it == files.end()) return false;
  *text = it->second;
  return true;
}

const char kV2Mount[] = "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const char kV1Mounts[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n";

struct limit_case {
  const char* what;
  std::map<std::string, std::string> files;
  int cpus;  // 0: no limit
};

TEST(CpuCount, CgroupLimitIsTheSmallestQuotaAlongThePathRoundedUp) {
  const std::string v2 = "/sys/fs/cgroup";
  const std::string v1 = "/sys/fs/cgroup/cpu,cpuacct";
  // Built by append: gcc 12 warns on string + text here.
  std::string hybrid_mounts = kV1Mounts;
  hybrid_mounts.append("42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n");
  const limit_case cases[] = {
      {"v2, two processors", {{"/proc/self/cgroup", "0::/user.slice/run\n"}, {"/proc/self/mountinfo", kV2Mount},
                               {v2 + "/user.slice/run/cpu.max", "200000 100000\n"}}, 2},
      {"v2, one and a half: two", {{"/proc/self/cgroup", "0::/run\n"}, {"/proc/self/mountinfo", kV2Mount},
                                   {v2 + "/run/cpu.max", "150000 100000\n"}}, 2},
      {"v2, a fifth: one", {{"/proc/self/cgroup", "0::/run\n"}, {"/proc/self/mountinfo", kV2Mount},
                            {v2 + "/run/cpu.max", "20000 100000\n"}}, 1},
      {"v2, max", {{"/proc/self/cgroup", "0::/run\n"}, {"/proc/self/mountinfo", kV2Mount},
                   {v2 + "/run/cpu.max", "max 100000\n"}}, 0},
      // A parent's limit holds for its children; the smallest along the path counts.
      {"v2, the parent's", {{"/proc/self/cgroup", "0::/a/b\n"}, {"/proc/self/mountinfo", kV2Mount},
                            {v2 + "/a/b/cpu.max", "max 100000\n"}, {v2 + "/a/cpu.max", "300000 100000\n"},
                            {v2 + "/cpu.max", "500000 100000\n"}}, 3},
      {"v2, the child's", {{"/proc/self/cgroup", "0::/a/b\n"}, {"/proc/self/mountinfo", kV2Mount},
                           {v2 + "/a/b/cpu.max", "100000 100000\n"}, {v2 + "/a/cpu.max", "300000 100000\n"}}, 1},
      // A container's namespace: the process's path is "/", the limit on the mount point.
      {"v2, in a namespace", {{"/proc/self/cgroup", "0::/\n"}, {"/proc/self/mountinfo", kV2Mount},
                              {v2 + "/cpu.max", "400000 100000\n"}}, 4},
      {"v1", {{"/proc/self/cgroup", "5:cpuset:/\n4:cpu,cpuacct:/docker/x\n0::/\n"}, {"/proc/self/mountinfo", kV1Mounts},
              {v1 + "/docker/x/cpu.cfs_quota_us", "250000\n"}, {v1 + "/docker/x/cpu.cfs_period_us", "100000\n"}}, 3},
      {"v1, no quota", {{"/proc/self/cgroup", "4:cpu,cpuacct:/docker/x\n"}, {"/proc/self/mountinfo", kV1Mounts},
                        {v1 + "/docker/x/cpu.cfs_quota_us", "-1\n"}, {v1 + "/docker/x/cpu.cfs_period_us", "100000\n"}}, 0},
      // The hierarchy's root is the process's own cgroup: its files are at the mount point.
      {"v1, mounted at its cgroup", {{"/proc/self/cgroup", "4:cpu,cpuacct:/docker/x\n"},
                                     {"/proc/self/mountinfo", "33 32 0:30 /docker/x /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpuacct,cpu\n"},
                                     {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"},
                                     {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "50000\n"}}, 2},
      // Hybrid: v2 mounted beside v1's controller, the limit on v1's side.
      {"hybrid", {{"/proc/self/cgroup", "4:cpu,cpuacct:/\n0::/\n"},
                  {"/proc/self/mountinfo", hybrid_mounts},
                  {v1 + "/cpu.cfs_quota_us", "100000\n"}, {v1 + "/cpu.cfs_period_us", "100000\n"}}, 1},
      // A blank in the mount point is written as \040.
      {"escaped mount point", {{"/proc/self/cgroup", "0::/\n"},
                               {"/proc/self/mountinfo", "30 23 0:26 / /sys/fs/my\\040cgroups rw - cgroup2 cgroup2 rw\n"},
                               {"/sys/fs/my cgroups/cpu.max", "300000 100000\n"}}, 3},
      {"cpuset only", {{"/proc/self/cgroup", "5:cpuset:/x\n"}, {"/proc/self/mountinfo", kV1Mounts},
                       {"/sys/fs/cgroup/cpuset/x/cpu.cfs_quota_us", "100000\n"},
                       {"/sys/fs/cgroup/cpuset/x/cpu.cfs_period_us", "100000\n"}}, 0},
      {"no files", {}, 0},
      {"garbage", {{"/proc/self/cgroup", "0::/\n"}, {"/proc/self/mountinfo", kV2Mount}, {v2 + "/cpu.max", "abc\n"}}, 0},
  };
  for (const limit_case& c : cases) {
    files = c.files;
    EXPECT_EQ(plat_cgroup_cpu_limit(read_table), c.cpus) << c.what;
  }
  files.clear();
}

// The affinity mask of the calling thread (taskset), and the cgroup's limit below it.
TEST(CpuCount, AffinityThenTheCgroupLimit) {
  const int all = testsup::cpus_in_mask();
  ASSERT_GE(all, 1);
  files.clear();
  plat_cpu_files_reader(read_table);
  for (int k = 1; k <= 3 && k <= all; ++k) {
    testsup::CpuMask mask(k);
    ASSERT_TRUE(mask.ok());
    EXPECT_EQ(plat_cpu_count(), k);
  }
  files = {{"/proc/self/cgroup", "0::/\n"}, {"/proc/self/mountinfo", kV2Mount},
           {"/sys/fs/cgroup/cpu.max", "100000 100000\n"}};
  EXPECT_EQ(plat_cpu_count(), 1);
  files["/sys/fs/cgroup/cpu.max"] = "6400000 100000\n";
  EXPECT_EQ(plat_cpu_count(), all);
  plat_cpu_files_reader(nullptr);
  files.clear();
}
}  // namespace
