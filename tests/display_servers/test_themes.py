"""The same window under every platform theme and font rendering setting a
desktop can select: each row of the table starts the program with its theme,
its configuration files, its X resources and the desktop it names, and the
window in 4-band mode must match fixtures/four_bands.png pixel for pixel,
with the menu bar 18 pixels high and the client area 587 by 404.

    test_themes.py PROGRAM [--wm xfwm4|openbox]
"""

import collections
import os
import unittest

import session
from controls import CLIENT_SIZE
from session import Session
from test_desktops import FIXTURES, differing_pixels, four_band_view, read_picture

MENU_HEIGHT = 18

# env: variables added to the session's; files: paths under the session's
# XDG_CONFIG_HOME and their contents, in which {config} stands for that
# directory; resources: X resources, as xrdb loads them.
Setting = collections.namedtuple("Setting", "env files resources", defaults=({}, {}, {}))

# A dark palette and a large serif font for everything, as qt6ct is often
# shipped outside KDE.
QT6CT = """\
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
standard_dialogs=default

[Fonts]
fixed="DejaVu Sans Mono,14,-1,5,50,0,0,0,0,0"
general="DejaVu Serif,14,-1,5,50,0,0,0,0,0"

[Interface]
menus_have_icons=true
show_shortcuts_in_context_menus=true
"""

# Every attribute of the font set (italic, underline), and a style sheet of
# the user's, which qt6ct hands to every application.
QT6CT_STYLE_SHEET = """\
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Windows

[Fonts]
general="DejaVu Serif,16,-1,5,75,1,1,0,0,0"

[Interface]
menus_have_icons=false
stylesheets={config}/qt6ct/qss/dark.qss
"""

DARK_QSS = """\
QWidget { background: #202020; color: #e0e0e0; font: italic 16px "DejaVu Serif"; }
QMenuBar { padding: 4px; }
QMenuBar::item { padding: 6px 12px; }
"""

GTK_SETTINGS = """\
[Settings]
gtk-theme-name=Adwaita
gtk-application-prefer-dark-theme=1
gtk-font-name=DejaVu Serif 16
gtk-icon-theme-name=Adwaita
gtk-menu-images=1
gtk-button-images=1
gtk-xft-antialias=1
gtk-xft-hinting=1
gtk-xft-hintstyle=hintfull
gtk-xft-rgba=rgb
"""

# Plasma's fonts and a dark colour scheme, in the file Qt's own KDE theme
# reads.
KDEGLOBALS = """\
[General]
ColorScheme=BreezeDark
font=DejaVu Serif,14,-1,5,50,0,0,0,0,0
fixed=DejaVu Sans Mono,14,-1,5,50,0,0,0,0,0
menuFont=DejaVu Serif,16,-1,5,75,1,0,0,0,0
toolBarFont=DejaVu Serif,15,-1,5,50,0,0,0,0,0
smallestReadableFont=DejaVu Serif,12,-1,5,50,0,0,0,0,0

[KDE]
widgetStyle=Fusion
ShowIconsInMenuItems=true
ShowIconsOnPushButtons=true
contrast=7

[Icons]
Theme=breeze-dark

[Colors:Window]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
"""

KDE = {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"}

# What xfsettingsd and gnome-settings-daemon load for an LCD screen.
LCD = {"Xft.antialias": 1, "Xft.hinting": 1, "Xft.hintstyle": "hintslight", "Xft.rgba": "rgb",
       "Xft.lcdfilter": "lcddefault", "Xft.dpi": 96}

# A user's fontconfig file that asks for sub-pixel rendering and full hinting.
FONTS_CONF = """\
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcdlight</const></edit>
  </match>
</fontconfig>
"""

SETTINGS = {
    "no platform theme": Setting(),
    "qt6ct, dark palette, DejaVu Serif 14": Setting({"QT_QPA_PLATFORMTHEME": "qt6ct"},
                                                   {"qt6ct/qt6ct.conf": QT6CT}),
    "qt6ct, italic underlined font, a style sheet": Setting(
        {"QT_QPA_PLATFORMTHEME": "qt6ct"},
        {"qt6ct/qt6ct.conf": QT6CT_STYLE_SHEET, "qt6ct/qss/dark.qss": DARK_QSS}),
    "gtk3 on GNOME, dark theme, DejaVu Serif 16": Setting(
        {"QT_QPA_PLATFORMTHEME": "gtk3", "XDG_CURRENT_DESKTOP": "GNOME"}, {"gtk-3.0/settings.ini": GTK_SETTINGS}),
    "KDE with kdeglobals": Setting(KDE, {"kdeglobals": KDEGLOBALS}),
    "xdgdesktopportal, no portal": Setting({"QT_QPA_PLATFORMTHEME": "xdgdesktopportal"}),
    "xdgdesktopportal over KDE, no portal": Setting({**KDE, "QT_QPA_PLATFORMTHEME": "xdgdesktopportal"},
                                                    {"kdeglobals": KDEGLOBALS}),
    "XFCE, Xft.rgba rgb": Setting({"XDG_CURRENT_DESKTOP": "XFCE"}, resources={"Xft.rgba": "rgb"}),
    "XFCE, an LCD screen's resources": Setting({"XDG_CURRENT_DESKTOP": "XFCE"}, resources=LCD),
    "XFCE, Xft.rgba rgb, Xft.lcdfilter lcdlight": Setting(
        {"XDG_CURRENT_DESKTOP": "XFCE"}, resources={"Xft.rgba": "rgb", "Xft.lcdfilter": "lcdlight"}),
    "GNOME, Xft.rgba bgr": Setting({"XDG_CURRENT_DESKTOP": "GNOME"}, resources={"Xft.rgba": "bgr"}),
    "GNOME, Xft.rgba vrgb": Setting({"XDG_CURRENT_DESKTOP": "GNOME"}, resources={"Xft.rgba": "vrgb"}),
    "ubuntu:GNOME, Xft.rgba vbgr": Setting({"XDG_CURRENT_DESKTOP": "ubuntu:GNOME"}, resources={"Xft.rgba": "vbgr"}),
    "GNOME, Xft.antialias 0": Setting({"XDG_CURRENT_DESKTOP": "GNOME"}, resources={"Xft.antialias": 0}),
    "GNOME, Xft.hintstyle hintfull": Setting({"XDG_CURRENT_DESKTOP": "GNOME"},
                                             resources={"Xft.hinting": 1, "Xft.hintstyle": "hintfull"}),
    "XFCE, Xft.hinting 0, Xft.hintstyle hintnone": Setting(
        {"XDG_CURRENT_DESKTOP": "XFCE"}, resources={"Xft.hinting": 0, "Xft.hintstyle": "hintnone"}),
    "XFCE, a user's fonts.conf": Setting({"XDG_CURRENT_DESKTOP": "XFCE"}, {"fontconfig/fonts.conf": FONTS_CONF}),
}


class SameWindow(unittest.TestCase):
    """Every pixel and the client area's size as on the plain desktop."""

    @classmethod
    def setUpClass(cls):
        cls.size, cls.reference = read_picture(os.path.join(FIXTURES, "four_bands.png"))

    def measure(self, setting):
        """(window size, menu bar height, client area, pixels that differ
        from the fixture) with the setting in force."""
        with Session(wm=session.WM, resources=setting.resources) as s:
            config = s.env["XDG_CONFIG_HOME"]
            for path, text in setting.files.items():
                path = os.path.join(config, path)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text.replace("{config}", config))
            app = s.start(session.PROGRAM, env=setting.env)
            size, view = four_band_view(s, app)
            win = app.window()
            differing = differing_pixels(self.reference, view) if size == self.size else None
            s.key("ctrl+q")
            self.assertEqual(app.wait_exit(), 0, app.log())
            return size, win.menu_height, win.client_area, differing

    def test_no_theme_or_rendering_setting_changes_a_pixel(self):
        for name, setting in SETTINGS.items():
            with self.subTest(name):
                self.assertEqual(self.measure(setting), (self.size, MENU_HEIGHT, CLIENT_SIZE, 0))


if __name__ == "__main__":
    session.main()
