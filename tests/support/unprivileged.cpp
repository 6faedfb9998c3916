/*
 * Runs a test body in a forked child that has given up root: UnprivilegedUser picks the ids, the
 * child drops groups, group id and user id, then the exit status carries the result.
 */
#include "unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace testsupport {

std::optional<UserIds> UnprivilegedUser() {
  if (geteuid() != 0) return UserIds{geteuid(), getegid()};
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) return std::nullopt;
  const group* nogroup = getgrnam("nogroup");
  return UserIds{user->pw_uid, nogroup != nullptr ? nogroup->gr_gid : user->pw_gid};
}

bool RunUnprivileged(const std::function<void()>& body) {
  const std::optional<UserIds> user = UnprivilegedUser();
  if (!user) return false;
  // Empty stdio buffers first, or both processes would write out the same buffered output.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // Groups first: once the user id is dropped, the groups can no longer be changed.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
                           setresuid(user->uid, user->uid, user->uid) != 0)) {
      std::fputs("could not give up root\n", stderr);
      _exit(3);
    }
    body();
    std::fflush(nullptr);
    // Exit code 1 marks a failed assertion and 3 a failed drop; _exit skips the parent's exit
    // handlers.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // A signal or any nonzero exit gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
