// The real program in a real window on an X server of its own (Xvfb): 20 s
// of walking and looking round Sandbox, ended as a window close ends it (SDL
// turns the TERM signal into the same quit), then the frame statistics it
// wrote. An even pace is a p99 within 1.5 times the median; the figures
// are printed with the share of the machine's CPU that other processes took
// meanwhile, since a CPU rasteriser's frame waits for its slowest thread and
// on a busy machine the frame times measure the others, not the game.
// As a player's second start: the first start measured this machine's
// quality level on its first frames and kept it in the preferences, so the
// timed run plays at that level throughout. Needs Xvfb.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using Clock = std::chrono::steady_clock;

std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string d; std::getline(dirs, d, ':');) {
    std::string candidate = d + "/" + name;
    if (!d.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A child process that is ended (TERM, then KILL) if the test leaves early.
struct Child {
  pid_t pid = -1;
  ~Child() { stop(std::chrono::seconds(5)); }
  // Sends TERM and waits up to `grace`, then KILL; the exit status, or -1.
  int stop(std::chrono::milliseconds grace) {
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (auto until = Clock::now() + grace; Clock::now() < until;) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
    return -1;
  }
};

// Starts Xvfb on a free display of its choosing; the display number, or -1.
int startXvfb(const std::string& xvfb, Child& server) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  server.pid = ::fork();
  if (server.pid == 0) {
    ::close(fds[0]);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  pollfd p{fds[0], POLLIN, 0};
  for (auto until = Clock::now() + std::chrono::seconds(15); Clock::now() < until && text.find('\n') == std::string::npos;) {
    if (::poll(&p, 1, 200) > 0) {
      char buf[32];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fds[0]);
  return text.find('\n') == std::string::npos ? -1 : std::atoi(text.c_str());
}

// Walks a square, forward, right, back and left, looking round all the while:
// more rounds of it than 20 s can use at any frame rate.
std::string walkAndLook() {
  std::string s = "wait 10\n";
  const char* keys[] = {"W", "D", "S", "A"};
  for (int leg = 0; leg < 400; ++leg) {
    const std::string key = keys[leg % 4];
    s += "key down " + key + "\n";
    for (int f = 0; f < 30; ++f) s += std::string("mouse move ") + (leg % 2 ? "-4" : "4") + " " + (f < 15 ? "1" : "-1") + "\nwait 1\n";
    s += "key up " + key + "\n";
  }
  return s;
}

// CPU time of the whole machine and of given processes, from /proc, in
// clock ticks: what share of the machine went to others while we timed.
struct CpuTicks {
  double busy = 0, total = 0;
};
CpuTicks machineTicks() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  CpuTicks t;
  t.busy = user + nice + system + irq + softirq + steal;
  t.total = t.busy + idle + iowait;
  return t;
}
double processTicks(pid_t pid) {
  std::string text = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = text.rfind(')');  // the name may hold spaces
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atof(f.c_str());
    if (i == 15) stime = std::atof(f.c_str());
  }
  return utime + stime;
}
// The share of the machine's CPU time that went to processes other than
// `ours` between two samples, 0..1.
struct LoadWatch {
  std::vector<pid_t> ours;
  CpuTicks machine;
  double mine = 0;
  void begin() {
    machine = machineTicks();
    mine = 0;
    for (pid_t p : ours) mine += processTicks(p);
  }
  double othersShare() const {
    CpuTicks now = machineTicks();
    double nowMine = 0;
    for (pid_t p : ours) nowMine += processTicks(p);
    const double total = now.total - machine.total;
    if (total <= 0) return 0;
    return std::max(0.0, (now.busy - machine.busy) - (nowMine - mine)) / total;
  }
};

// Starts the game in `dir` on `display` in `scene`, its output in stderr.txt.
void startGame(Child& game, const std::filesystem::path& dir, int display, const char* script,
               const char* scene = "Sandbox") {
  game.pid = ::fork();
  if (game.pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int out = ::open("stderr.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::execl(BRASSWICK_EXE, "brasswick", "--scene", scene, "--script", script, "--prefs", "prefs.json", "--log",
            "run.log", "--frame-stats", "stats.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

// Waits up to `limit` for `text` to show in the file.
bool waitForText(const std::filesystem::path& file, const std::string& text, std::chrono::seconds limit) {
  for (auto until = Clock::now() + limit; Clock::now() < until;) {
    if (readFile(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The frames of a frame-statistics file that took longest, with their
// phases, so a failure says which phase made the spikes.
std::string slowestFrames(const std::string& stats, size_t count) {
  std::vector<std::pair<double, std::string>> frames;
  std::istringstream text(stats);
  for (std::string line; std::getline(text, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("frame ", 0) == 0 || line.rfind("summary", 0) == 0) continue;
    std::istringstream words(line);
    std::string frame;
    double total = 0;
    if (words >> frame >> total) frames.emplace_back(total, line);
  }
  std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string out = "slowest frames (frame total events update physics steps late_update render_submit gpu_wait swap audio):\n";
  for (size_t i = 0; i < std::min(count, frames.size()); ++i) out += "  " + frames[i].second + "\n";
  return out;
}

// The p99 of an even pace is within this many medians.
constexpr double kEvenPace = 1.5;

void WindowPacingOnSandbox(benchmark::State& state) {
  const std::string xvfb = findOnPath("Xvfb");
  if (xvfb.empty()) {
    state.SkipWithError("Xvfb is not installed (scripts/install-deps installs it): no window to play in");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("brasswick-window-pacing-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    Child server;
    const int display = startXvfb(xvfb, server);
    if (display < 0) {
      state.SkipWithError("Xvfb did not start");
      break;
    }
    std::ofstream(dir / "idle.txt") << "wait 100000\n";
    std::ofstream(dir / "script.txt") << walkAndLook();
    std::filesystem::remove(dir / "prefs.json");
    {
      // The first start: the level is measured on the first frames of the map.
      Child first;
      startGame(first, dir, display, "idle.txt");
      if (!waitForText(dir / "run.log", "quality: ", std::chrono::seconds(60))) {
        state.SkipWithError("no quality level measured (see run.log, stderr.txt)");
        break;
      }
      first.stop(std::chrono::seconds(10));
    }
    const nlohmann::json prefs = nlohmann::json::parse(readFile(dir / "prefs.json"), nullptr, false);
    if (!prefs.is_object() || !prefs.contains("QualityLevelMeasured")) {
      state.SkipWithError("the first start kept no measured quality level");
      break;
    }
    std::filesystem::remove(dir / "stats.txt");
    std::filesystem::remove(dir / "run.log");

    Child game;
    startGame(game, dir, display, "script.txt");
    // 20 s from the first frames on.
    if (!waitForText(dir / "stats.txt", "\n1 ", std::chrono::seconds(60))) {
      state.SkipWithError("the timed run drew no frame");
      break;
    }
    LoadWatch load;
    load.ours = {game.pid, server.pid};
    load.begin();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const double others = load.othersShare();
    const int status = game.stop(std::chrono::seconds(10));
    if (status != 0) std::printf("window pacing: the run ended with status %d, not as a window close ends it\n", status);
    if (readFile(dir / "run.log").find("quality: ") != std::string::npos)
      std::printf("window pacing: the kept level was measured again\n");

    const std::string stats = readFile(dir / "stats.txt");
    std::istringstream text(stats);
    std::vector<std::string> summary;
    for (std::string line; std::getline(text, line);)
      if (line.rfind("summary ", 0) == 0) {
        std::istringstream words(line);
        for (std::string w; words >> w;) summary.push_back(w);
      }
    if (summary.size() != 17u) {
      state.SkipWithError("no summary line: it is written when the window closes");
      break;
    }
    const double frames = std::stod(summary[2]), median = std::stod(summary[4]), p99 = std::stod(summary[8]);
    const double worst = std::stod(summary[10]);
    const bool even = p99 <= kEvenPace * median;
    std::printf("window pacing at quality level %d: %g frames in 20 s, median %.2f ms, p99 %.2f ms (%.2f medians; "
                "even within %.1f: %s), worst %.2f ms\n",
                prefs["QualityLevelMeasured"].get<int>(), frames, median, p99, median > 0 ? p99 / median : 0.0,
                kEvenPace, even ? "yes" : "no", worst);
    std::printf("window pacing: other processes took %.0f %% of the machine's CPU meanwhile%s\n", others * 100,
                others > 0.25 ? " (a busy machine: the frame times measure them, not the game)" : "");
    if (!even) std::printf("%s", slowestFrames(stats, 12).c_str());
    state.counters["frames"] = frames;
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = p99;
    state.counters["worst_ms"] = worst;
    state.counters["p99_per_median"] = median > 0 ? p99 / median : 0;
    state.counters["others_cpu_pct"] = others * 100;
    state.counters["quality_level"] = prefs["QualityLevelMeasured"].get<int>();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(WindowPacingOnSandbox)->Iterations(1)->Unit(benchmark::kSecond);

// One frame of a frame-statistics file.
struct FrameLine {
  long frame = 0;
  double total = 0, physics = 0, lateUpdate = 0;
  int steps = 0;
};
std::vector<FrameLine> frameLines(const std::string& stats) {
  std::vector<FrameLine> lines;
  std::istringstream text(stats);
  for (std::string line; std::getline(text, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("frame ", 0) == 0 || line.rfind("summary", 0) == 0) continue;
    std::istringstream words(line);
    FrameLine f;
    double events = 0, update = 0;
    if (words >> f.frame >> f.total >> events >> update >> f.physics >> f.steps >> f.lateUpdate) lines.push_back(f);
  }
  return lines;
}

// A save of 10,000 resting 1 m blocks on Sandbox's western ground, in two
// layers, as the game writes them.
void writeBlockSave(const std::filesystem::path& file) {
  std::ofstream out(file);
  out << "<Sandbox>\n";
  for (int i = 0; i < 10000; ++i) {
    const int layer = i / 5000, cell = i % 5000;
    out << "  <Block_1x1 Px=\"" << -98 + (cell % 100) * 1.1 << "\" Py=\"" << 0.5 + layer << "\" Pz=\""
        << -99 + (cell / 100) * 1.1
        << "\" Rx=\"0\" Ry=\"0\" Rz=\"0\" Vx=\"0\" Vy=\"0\" Vz=\"0\" Mass=\"50\" Gravity=\"True\" "
           "Kinematic=\"False\" />\n";
  }
  out << "</Sandbox>\n";
}

// Opening a large save from the main menu's saves list costs frames of
// building and of the freshly loaded world's first steps: none of that is
// caught up as game time afterwards. Prints the physics steps of the frames
// after the load; the run fails when the frame after the load steps more
// than once (caught up, the frames after the load stepped 6, 17 and 16
// times). While the 10,000 blocks settle no frame should step more than
// twice, which only an idle machine shows: the share of the CPU that other
// processes took is printed beside it.
void LargeSaveOpenedFromTheSavesList(benchmark::State& state) {
  const std::string xvfb = findOnPath("Xvfb");
  if (xvfb.empty()) {
    state.SkipWithError("Xvfb is not installed (scripts/install-deps installs it): no window to play in");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("brasswick-large-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Assets" / "SavePc");
  writeBlockSave(dir / "Assets" / "SavePc" / "blocks.xml");
  std::ofstream(dir / "open.txt") << "wait 10\n"
                                     "call MainMenu MainMenuManager.SavesMenu\n"
                                     "wait 3\n"
                                     "click Canvas/SavesPanel/List/Content/Entry\n"
                                     "wait 100000\n";
  for (auto _ : state) {
    Child server;
    const int display = startXvfb(xvfb, server);
    if (display < 0) {
      state.SkipWithError("Xvfb did not start");
      break;
    }
    std::filesystem::remove(dir / "stats.txt");
    std::filesystem::remove(dir / "run.log");
    Child game;
    startGame(game, dir, display, "open.txt", "Menu");
    if (!waitForText(dir / "run.log", "scene \"Sandbox\" loaded", std::chrono::seconds(60))) {
      state.SkipWithError("the save did not open (see run.log, stderr.txt)");
      break;
    }
    LoadWatch load;
    load.ours = {game.pid, server.pid};
    load.begin();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double others = load.othersShare();
    game.stop(std::chrono::seconds(10));

    const std::vector<FrameLine> frames = frameLines(readFile(dir / "stats.txt"));
    // The load frame: the one whose late phase (destructions, the scene load) took longest.
    auto loaded = std::max_element(frames.begin(), frames.end(),
                                   [](const FrameLine& a, const FrameLine& b) { return a.lateUpdate < b.lateUpdate; });
    if (loaded == frames.end() || loaded + 10 >= frames.end()) {
      state.SkipWithError("too few frames after the load");
      break;
    }
    int most = 0;
    std::string after = "frames after the load (frame: steps, physics ms, total ms):";
    for (auto f = loaded + 1; f != frames.end() && f <= loaded + 30; ++f) {
      if (f <= loaded + 10) most = std::max(most, f->steps);
      after += " " + std::to_string(f->frame) + ": " + std::to_string(f->steps) + ", " +
               std::to_string(static_cast<int>(f->physics)) + ", " + std::to_string(static_cast<int>(f->total)) + ";";
    }
    std::printf("large save: the load frame %ld took %.0f ms (%.0f ms of it loading); %s\n", loaded->frame,
                loaded->total, loaded->lateUpdate, after.c_str());
    std::printf("large save: the frame after the load stepped %d times, the next ten at most %d; other processes "
                "took %.0f %% of the machine's CPU meanwhile\n",
                (loaded + 1)->steps, most, others * 100);
    state.counters["first_frame_steps"] = (loaded + 1)->steps;
    state.counters["most_steps_next_10"] = most;
    state.counters["others_cpu_pct"] = others * 100;
    if ((loaded + 1)->steps > 1) state.SkipWithError("the frame after the load was caught up");
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(LargeSaveOpenedFromTheSavesList)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
