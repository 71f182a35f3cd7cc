// An X server of a test's own: a free display, one screen, and this process's video pointed
// at it with no desktop bus and no message boxes; stopped and forgotten at the end.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_audio.h"
#include "platform/plat_file.h"
#include "platform/plat_video.h"

namespace testsup {

struct xvfb_server {
  pid_t pid = 0;
  int display = 0;
  std::string name;  // ":<display>"

  // The first display from `first` below `last` with neither a socket nor a lock file, then
  // Xvfb on it with a screen of `geometry` ("1280x800x24"). Empty when it is up, else why not.
  std::string start(int first, int last, const char* geometry) {
    for (int n = first; n < last && !display; ++n) {
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (!plat_exists(sock.c_str()) && !plat_exists(lock.c_str())) display = n;
    }
    if (!display) return "no free display";
    name = ":" + std::to_string(display);
    std::vector<std::string> args = {"Xvfb", name, "-screen", "0", geometry, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, "/usr/bin/Xvfb", nullptr, nullptr, argv.data(), environ) != 0)
      return "Xvfb did not start";
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(display);
    for (int i = 0; i < 1000 && !plat_exists(sock.c_str()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!plat_exists(sock.c_str())) return "Xvfb did not come up";
    plat_video_quit();
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // This server has no desktop bus; the bus library keeps buffers of a refused link forever.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    plat_message_box_enabled.store(0);
    return "";
  }

  // Closes the devices a run leaves open (sound stays open until process end), then the server.
  void stop() {
    plat_audio_quit();
    plat_video_quit();
    plat_message_box_enabled.store(1);
    unsetenv("DISPLAY");
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
  }
};

}  // namespace testsup
