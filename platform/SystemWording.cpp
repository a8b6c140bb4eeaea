#include "platform/SystemWording.h"

namespace quillory {

namespace {

constexpr SystemWording kWindows = {
    u"Windows could not open the clipboard. Try again in a moment.",
    u"Windows could not open that link.",
    u"Windows could not open the file picker.",
    {u"Quillory needs the Microsoft Edge WebView2 Runtime. Install or repair WebView2, then try again.",
     u"Quillory 需要 Microsoft Edge WebView2 运行时。请安装或修复 WebView2，然后重试。",
     u"Quillory には Microsoft Edge WebView2 ランタイムが必要です。WebView2 "
     u"をインストールまたは修復してから、もう一度お試しください。"},
    {u"Windows could not create Quillory's reader surface.", u"Windows 无法创建 Quillory 的阅读界面。",
     u"Windows は Quillory の表示領域を作成できませんでした。"},
    {u"Quillory could not initialize the WebView2 Runtime.", u"Quillory 无法初始化 WebView2 运行时。",
     u"Quillory は WebView2 ランタイムを初期化できませんでした。"},
    LineEnds::CrLf,
};

// Editors and terminals here show a carriage return as a stray character, so copied text keeps
// the line feeds alone. Each failure names what actually failed: the browser, the opener of links,
// the picker programs.
constexpr SystemWording kLinux = {
    u"Quillory could not put the text on the clipboard. Try again in a moment.",
    u"Quillory could not open that link: xdg-open could not be started.",
    u"Quillory could not open the file picker. Install zenity or kdialog, then try again.",
    {u"Quillory could not start Chromium. Install or repair the chromium package, then try again.",
     u"Quillory 无法启动 Chromium。请安装或修复 chromium 软件包，然后重试。",
     u"Quillory は Chromium を起動できませんでした。chromium パッケージをインストールまたは修復してから、"
     u"もう一度お試しください。"},
    {u"Chromium could not open Quillory's reader window.", u"Chromium 无法打开 Quillory 的阅读窗口。",
     u"Chromium は Quillory の表示ウィンドウを開けませんでした。"},
    {u"Quillory could not prepare a profile folder for Chromium.", u"Quillory 无法为 Chromium 准备配置文件夹。",
     u"Quillory は Chromium のプロファイル フォルダーを準備できませんでした。"},
    LineEnds::Lf,
};

}  // namespace

const SystemWording& WindowsWording() { return kWindows; }

const SystemWording& LinuxWording() { return kLinux; }

}  // namespace quillory
