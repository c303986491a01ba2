/*
 * Turns the engine's fixed texts into English by a linear search of one constant table.
 * EnglishOfEngineText does the lookup and returns nothing for a text it does not find;
 * ReadableEngineText builds the displayed form on top of it and falls back to the text as it came.
 * There is no shared mutable state, so calls may come in any order and from any thread.
 */
#include "tools/host/engine_texts.h"

namespace vexa::host {

namespace {

struct EngineText {
  std::string_view engine;
  std::string_view english;
  bool starts_location;  // the engine appends a drive or a path to it
};

// The first column is compared byte for byte, punctuation and the space at the end of the location
// prefixes included: a changed byte there makes the lookup miss, and the reader then gets the
// Chinese text alone. Neither location prefix begins the other, so the order of the rows does not
// matter.
constexpr EngineText kTexts[] = {
    // Detection names of the content checks of a file scan.
    {"发现脚本型硬盘共享木马", "Script trojan that shares the hard disks found", false},
    {"发现脚本型木马", "Script trojan found", false},
    {"发现邮件型木马", "E-mail trojan found", false},
    {"发现网页型木马", "Web page trojan found", false},
    {"发现ASP型木马", "ASP trojan found", false},
    {"发现传奇盗号木马,密码可能已经泄漏,请立即修改密码",
     "Account-stealing trojan of the game Chuanqi found, the password may have leaked: change it at once", false},
    {"发现奇迹盗号木马,密码可能已经泄漏,请立即修改密码",
     "Account-stealing trojan of the game Qiji found, the password may have leaked: change it at once", false},
    // Descriptions of the startup checks (mode 2).
    {"自动运行的木马程序!", "Trojan program run at startup!", false},
    {"可疑的自动运行程序!", "Suspicious program run at startup!", false},
    {"Win.ini被修改", "Win.ini was changed", false},
    {"System.ini被修改", "System.ini was changed", false},
    // Descriptions of the association checks (mode 2).
    {"修改CHM文件关联的可疑程序", "Suspicious program that changed the CHM file association", false},
    {"修改SCR文件关联的可疑程序", "Suspicious program that changed the SCR file association", false},
    {"EXE文件关联被修改!", "The EXE file association was changed!", false},
    {"COM文件关联被修改!", "The COM file association was changed!", false},
    {"BAT文件关联被修改!", "The BAT file association was changed!", false},
    {"PIF文件关联被修改!", "The PIF file association was changed!", false},
    {"TXT文件关联被修改!", "The TXT file association was changed!", false},
    {"HTA文件关联被修改!", "The HTA file association was changed!", false},
    // Names of the file-system heuristics (mode 4) and their locations.
    {"可能是恶意程序: 存在于根目录和系统目录的同名文件",
     "Possibly malicious: a file of the same name in a drive's root folder and in the system folder", false},
    {"可能是恶意程序: 带有欺骗性扩展名的可执行文件", "Possibly malicious: a program with a deceptive extension",
     false},
    {"可能是恶意程序: 本地驱动器根目录发现Autorun.inf文件",
     "Possibly malicious: an Autorun.inf file in the root folder of a local drive", false},
    {"可能是恶意程序: 动态替换可执行文件的未知程序",
     "Possibly malicious: an unknown program started in place of another program", false},
    {"正在检查驱动器 ", "Checking drive ", true},
    {"正在检查根目录文件 ", "Checking the root folder entry ", true},
};

}  // namespace

std::optional<std::string> EnglishOfEngineText(std::string_view text) {
  for (const EngineText& t : kTexts) {
    if (!t.starts_location && text == t.engine) return std::string(t.english);
    // substr clamps its length, so a text shorter than the prefix compares unequal instead of
    // throwing. For "正在检查驱动器 C:" the prefix takes 22 bytes (seven characters of three bytes and a
    // space); what follows, "C:", is appended to give "Checking drive C:".
    if (t.starts_location && text.substr(0, t.engine.size()) == t.engine)
      return std::string(t.english) + std::string(text.substr(t.engine.size()));
  }
  return std::nullopt;
}

std::string ReadableEngineText(std::string_view text, bool english) {
  if (!english) return std::string(text);
  const std::optional<std::string> rendering = EnglishOfEngineText(text);
  if (!rendering) return std::string(text);
  return *rendering + " (" + std::string(text) + ")";
}

}  // namespace vexa::host
