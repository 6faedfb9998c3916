// Permission cases in tests. CI runs as root, and root ignores permission bits, so a case that
// needs them to bind runs its body in a child process that has given up root.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

namespace testsupport {

struct UserIds {
  uid_t uid;
  gid_t gid;
};

// The user a permission case runs as: "nobody" with its group when this process is root, else
// this process's own user. Empty when this process is root and there is no such user.
std::optional<UserIds> UnprivilegedUser();

// Runs `body` in a forked child as UnprivilegedUser() and returns true when the child ended
// normally and none of its gtest assertions failed; the child's failures are printed by the
// child. The body runs in a copy of a multi-threaded process, so it must not rely on threads
// that the parent started (OpenCV's pool, Qt's).
bool RunUnprivileged(const std::function<void()>& body);

}  // namespace testsupport
