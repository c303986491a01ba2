#!/usr/bin/env bash
# Installs what building and testing vexa needs on a Debian machine (bookworm):
# cmake, mingw-w64 (i686), Wine with its 32-bit part, GoogleTest sources,
# Google Benchmark, clang with the sanitizer and libFuzzer runtimes, and the
# zh_CN.UTF-8 locale that GBK file names need under Wine, NSIS for the setup,
# a virtual display for the setup's and the desktop window's tests, and for
# the window a font with Chinese glyphs and the picture tools and OCR its
# tests use. Idempotent.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686 binutils-mingw-w64-i686)
command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine wine32:i386)
[ -d /usr/src/googletest ] || need+=(googletest)
dpkg -s libbenchmark-dev >/dev/null 2>&1 || need+=(libbenchmark-dev)
command -v clang >/dev/null || need+=(clang)
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
dpkg -s locales >/dev/null 2>&1 || need+=(locales)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v python3 >/dev/null || need+=(python3)
command -v makensis >/dev/null || need+=(nsis)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
dpkg -s fonts-wqy-microhei >/dev/null 2>&1 || need+=(fonts-wqy-microhei)
command -v import >/dev/null || need+=(imagemagick)
command -v tesseract >/dev/null || need+=(tesseract-ocr)

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  echo "setup: generating the zh_CN.UTF-8 locale"
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
