# SPDX-License-Identifier: GPL-3.0-or-later
"""Where ZAM.CFG is looked for after the start directory (the user's
settings folder, PATH, then the system's folder), and the question about a
start directory's file that sets its own commands."""
import os
import unittest

from framekit import indicator
from test_settings import FILES, PAGES, SettingsCase
from zamkit import write_program

QUESTION = "これらのコマンドを使用しますか？"


class PlacesCase(SettingsCase):
    def cfg(self, folder, text):
        os.makedirs(folder, exist_ok=True)
        super().cfg(folder, text)


class SearchOrder(PlacesCase):
    def test_each_place_wins_over_the_ones_after_it(self):
        p1, home, config, etc = (self.path(n) for n in ("P1", "HOME", "CONFIG", "ETC"))
        env = {"PATH": p1, "HOME": home, "XDG_CONFIG_HOME": None, "ZAMORAX_ETC": etc}

        def shown(**changes):
            r = self.run_keys(["q"], cwd=self.work, env={**env, **changes})
            self.assertExit(r, 0)
            self.assertNotIn(QUESTION, r.screens[0])
            return indicator(r.screens[0])

        self.assertEqual(shown(), PAGES, "no file anywhere: defaults")
        self.cfg(etc, "FPMODE = 1\n")
        self.assertEqual(shown(), FILES, "the system's folder")
        self.cfg(p1, "FPMODE = 0\n")
        self.assertEqual(shown(), PAGES, "PATH before the system's folder")
        self.cfg(os.path.join(home, ".config", "zamorax"), "FPMODE = 1\n")
        self.assertEqual(shown(), FILES, "~/.config/zamorax (without XDG_CONFIG_HOME) before PATH")
        self.cfg(os.path.join(config, "zamorax"), "FPMODE = 0\n")
        self.assertEqual(shown(XDG_CONFIG_HOME=config), PAGES, "XDG_CONFIG_HOME replaces ~/.config")
        self.assertEqual(shown(XDG_CONFIG_HOME="relative"), FILES, "a relative XDG_CONFIG_HOME is ignored")
        self.cfg(self.work, "FPMODE = 1\n")
        self.assertEqual(shown(XDG_CONFIG_HOME=config), FILES, "the start directory first")


class TrustQuestion(PlacesCase):
    """VIWTOOL names a converter on PATH that leaves a mark when V runs it;
    FPMODE = 1 stands for the file's other settings."""
    SETTINGS = "VIWTOOL = mark\nFPMODE = 1\n"

    def setUp(self):
        super().setUp()
        self.bin = self.subdir("BIN")
        self.mark = self.path("ran")
        write_program(os.path.join(self.bin, "mark"), f'echo converted; echo x >> "{self.mark}"\n')
        self.state = self.path("STATE")

    def start(self, answer, **env):
        """Runs with answer (keys for the question, or [] when none is
        expected), views the document and quits; (result, converter ran)."""
        if os.path.exists(self.mark):
            os.remove(self.mark)
        full = {"PATH": self.bin + ":/usr/bin:/bin", "XDG_STATE_HOME": self.state, **env}
        r = self.run_keys(answer + ["DOWN", "v", "SPACE", "q"], cwd=self.work, env=full)  # row 0 is ".."
        self.assertExit(r, 0)
        self.assertEqual(QUESTION in r.screens[0], bool(answer), r.screens[0].dump())
        return r, os.path.exists(self.mark)

    def remembered(self):
        with open(os.path.join(self.state, "zamorax", "trusted")) as f:
            return [line.split()[0] for line in f]

    def test_agreeing_uses_the_commands_and_is_remembered(self):
        self.cfg(self.work, self.SETTINGS)
        r, ran = self.start(["LEFT", "RETURN"])
        self.assertIn("VIWTOOL = mark", r.screens[0])
        self.assertTrue(ran)
        self.assertEqual(indicator(r.screen_with("ONE")), FILES)
        self.assertEqual(self.remembered(), ["yes"])
        self.assertTrue(self.start([])[1], "asked once, used from then on")

    def test_refusing_keeps_the_other_settings_and_is_remembered(self):
        for refusal in (["RETURN"], ["LEFT", "RIGHT", "RETURN"], ["ESC"]):
            with self.subTest(refusal=refusal):
                self.cfg(self.work, self.SETTINGS + "; " + " ".join(refusal) + "\n")
                r, ran = self.start(refusal)
                self.assertFalse(ran)
                self.assertEqual(indicator(r.screen_with("ONE")), FILES)
                self.assertFalse(self.start([])[1], "the refusal holds")

    def test_the_answer_is_kept_whatever_lies_beside_the_file(self):
        # Another run's half-written file, or anything else of a fixed
        # temporary name, must neither block the answer nor be written through.
        folder = os.path.join(self.state, "zamorax")
        os.makedirs(os.path.join(folder, "trusted.new"))
        victim = self.path("victim")
        with open(victim, "w") as f:
            f.write("keep\n")
        os.symlink(victim, os.path.join(folder, "trusted.tmp"))
        self.cfg(self.work, self.SETTINGS)
        self.assertTrue(self.start(["LEFT", "RETURN"])[1])
        self.assertEqual(self.remembered(), ["yes"])
        self.assertEqual(sorted(os.listdir(folder)), ["trusted", "trusted.new", "trusted.tmp"])
        with open(victim) as f:
            self.assertEqual(f.read(), "keep\n")

    def test_a_changed_file_is_asked_about_again(self):
        self.cfg(self.work, self.SETTINGS)
        self.assertTrue(self.start(["LEFT", "RETURN"])[1])
        self.cfg(self.work, self.SETTINGS.replace("mark", "mark -x"))
        r, ran = self.start(["RETURN"])
        self.assertFalse(ran)
        self.assertEqual(self.remembered(), ["yes", "no"])
        self.cfg(self.work, self.SETTINGS)
        self.assertTrue(self.start([])[1], "the first content is still agreed to")

    def test_default_commands_and_files_elsewhere_never_ask(self):
        self.cfg(self.work, "MELTOOL = lha e -m\nFPMODE = 1\n")
        self.assertFalse(self.start([])[1])
        os.remove(os.path.join(self.work, "ZAM.CFG"))
        self.cfg(self.bin, self.SETTINGS)
        self.assertTrue(self.start([])[1], "along PATH")
        os.remove(os.path.join(self.bin, "ZAM.CFG"))
        config = self.path("CONFIG")
        self.cfg(os.path.join(config, "zamorax"), self.SETTINGS)
        self.assertTrue(self.start([], XDG_CONFIG_HOME=config)[1], "in the user's folder")
        self.assertFalse(os.path.exists(self.state))

    def test_an_answer_that_cannot_be_kept_is_said_and_still_applies(self):
        self.cfg(self.work, self.SETTINGS)
        with open(self.state, "w"):
            pass  # a file where the state folder would be
        r, ran = self.start(["LEFT", "RETURN", "SPACE"])
        self.assertTrue(ran)
        self.assertIsNotNone(r.screen_with("回答を記録できません"))
        self.assertEqual(self.start(["LEFT", "RETURN", "SPACE"])[0].exit_code, 0, "asked again")


if __name__ == "__main__":
    unittest.main()
