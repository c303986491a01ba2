// The texts the startup checks show the user (GBK) and the locations they
// send while they work.
#ifndef VEXA_CHECKS_STARTUP_STARTUP_TEXTS_H
#define VEXA_CHECKS_STARTUP_STARTUP_TEXTS_H

namespace vexa::checks {

// 权限不够,无法对系统进行全面检查,请以管理员帐号登录
constexpr const char kNoAccessMessage[] =
    "\xC8\xA8\xCF\xDE\xB2\xBB\xB9\xBB,\xCE\xDE\xB7\xA8\xB6\xD4\xCF\xB5\xCD\xB3\xBD\xF8\xD0\xD0\xC8\xAB\xC3\xE6\xBC\xEC"
    "\xB2\xE9,\xC7\xEB\xD2\xD4\xB9\xDC\xC0\xED\xD4\xB1\xD5\xCA\xBA\xC5\xB5\xC7\xC2\xBC";
// 自动运行的木马程序!
constexpr const char kInfectedRunTarget[] = "\xD7\xD4\xB6\xAF\xD4\xCB\xD0\xD0\xB5\xC4\xC4\xBE\xC2\xED\xB3\xCC\xD0\xF2!";
// 可疑的自动运行程序!
constexpr const char kSuspiciousRunEntry[] = "\xBF\xC9\xD2\xC9\xB5\xC4\xD7\xD4\xB6\xAF\xD4\xCB\xD0\xD0\xB3\xCC\xD0\xF2!";
// Win.ini被修改
constexpr const char kWinIniChanged[] = "Win.ini\xB1\xBB\xD0\xDE\xB8\xC4";
// System.ini被修改
constexpr const char kSystemIniChanged[] = "System.ini\xB1\xBB\xD0\xDE\xB8\xC4";

constexpr const char kWinIniRunLocation[] = "Win.ini/Windows/Run";
constexpr const char kWinIniLoadLocation[] = "Win.ini/windows/load";
constexpr const char kSystemIniShellLocation[] = "System.ini/Boot/Shell";

}  // namespace vexa::checks

#endif
