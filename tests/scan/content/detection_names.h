// The detection names the content detectors report, as the tests expect
// them: GBK bytes, written out independently of the product's tables.
#ifndef VEXA_TESTS_SCAN_CONTENT_DETECTION_NAMES_H
#define VEXA_TESTS_SCAN_CONTENT_DETECTION_NAMES_H

#include <string>

namespace vexa::test {

inline const std::string kSharedDiskScript =  // 发现脚本型硬盘共享木马
    "\xB7\xA2\xCF\xD6\xBD\xC5\xB1\xBE\xD0\xCD\xD3\xB2\xC5\xCC\xB9\xB2\xCF\xED\xC4\xBE\xC2\xED";
inline const std::string kScript = "\xB7\xA2\xCF\xD6\xBD\xC5\xB1\xBE\xD0\xCD\xC4\xBE\xC2\xED";  // 发现脚本型木马
inline const std::string kMail = "\xB7\xA2\xCF\xD6\xD3\xCA\xBC\xFE\xD0\xCD\xC4\xBE\xC2\xED";    // 发现邮件型木马
inline const std::string kPage = "\xB7\xA2\xCF\xD6\xCD\xF8\xD2\xB3\xD0\xCD\xC4\xBE\xC2\xED";    // 发现网页型木马
inline const std::string kAsp = "\xB7\xA2\xCF\xD6\x41\x53\x50\xD0\xCD\xC4\xBE\xC2\xED";        // 发现ASP型木马
inline const std::string kChuanqiStealer =  // 发现传奇盗号木马,密码可能已经泄漏,请立即修改密码
    "\xB7\xA2\xCF\xD6\xB4\xAB\xC6\xE6\xB5\xC1\xBA\xC5\xC4\xBE\xC2\xED,\xC3\xDC\xC2\xEB\xBF\xC9\xC4\xDC\xD2\xD1"
    "\xBE\xAD\xD0\xB9\xC2\xA9,\xC7\xEB\xC1\xA2\xBC\xB4\xD0\xDE\xB8\xC4\xC3\xDC\xC2\xEB";
inline const std::string kQijiStealer =  // 发现奇迹盗号木马,密码可能已经泄漏,请立即修改密码
    "\xB7\xA2\xCF\xD6\xC6\xE6\xBC\xA3\xB5\xC1\xBA\xC5\xC4\xBE\xC2\xED,\xC3\xDC\xC2\xEB\xBF\xC9\xC4\xDC\xD2\xD1"
    "\xBE\xAD\xD0\xB9\xC2\xA9,\xC7\xEB\xC1\xA2\xBC\xB4\xD0\xDE\xB8\xC4\xC3\xDC\xC2\xEB";
inline const std::string kTrackingCookie = "Tracking cookie";
inline const std::string kNotFound;

// GBK texts the detectors look for.
inline const std::string kHaiyang = "\xBA\xA3\xD1\xF4\xB6\xA5\xB6\xCB\xCD\xF8";  // 海阳顶端网
inline const std::string kTrojan = "\xC4\xBE\xC2\xED";                          // 木马
inline const std::string kChuanqi = "\xB4\xAB\xC6\xE6";                         // 传奇
inline const std::string kQiji = "\xC6\xE6\xBC\xA3";                            // 奇迹

}  // namespace vexa::test

#endif
