"""Where the program writes, as the environment says, and with what modes:
relative XDG folders are ignored, a missing HOME comes from the password
database, a home that does not exist is not made, and what the program
makes has its own modes whatever the umask."""

import os
import pwd
import stat
import unittest

from zelvi_e2e import (APP_ID, ORGANISATION, Session, data_path, exit_program, settings_file,
                       wait_title)

ZELVI = os.environ.get("ZELVI_BIN", "zelvi")


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def start_and_exit(s, env=None, **kwargs):
    s.start(env=env, **kwargs)
    wait_title(s, "Zelvi - Zelvi1")
    code = exit_program(s)
    return code, s.app.stderr.read().decode()


def everything_below(root):
    found = []
    for folder, dirs, files in os.walk(root):
        found += [os.path.join(folder, n) for n in dirs + files]
    return found


class FoldersFromTheEnvironment(unittest.TestCase):
    def test_relative_xdg_folders_are_ignored(self):
        with Session(ZELVI) as s:
            work = os.path.join(s.tmp, "work")
            os.makedirs(work)
            env = dict(s.env, XDG_CONFIG_HOME="rel/config", XDG_DATA_HOME="rel/data")
            code, stderr = start_and_exit(s, env=env, cwd=work)
            self.assertEqual(code, 0)
            self.assertEqual(everything_below(work), [], "nothing in the working folder")
            home = s.env["HOME"]
            self.assertTrue(os.path.isfile(os.path.join(home, ".config", ORGANISATION,
                                                        "Zelvi.conf")))
            self.assertTrue(os.path.isfile(os.path.join(
                home, ".local", "share", "applications", APP_ID + ".desktop")))
            for name, value in (("XDG_CONFIG_HOME", "rel/config"), ("XDG_DATA_HOME", "rel/data")):
                said = [line for line in stderr.splitlines() if "%s=%s" % (name, value) in line]
                self.assertEqual(len(said), 1, stderr)
                self.assertIn("zelvi.desktop", said[0])

    def test_without_home_the_password_database_names_it(self):
        with Session(ZELVI) as s:
            env = dict(s.env)
            del env["HOME"]
            code, stderr = start_and_exit(s, env=env)
            self.assertEqual(code, 0)
            home = pwd.getpwuid(os.getuid()).pw_dir
            said = [line for line in stderr.splitlines() if "HOME is not set" in line]
            self.assertEqual(len(said), 1, stderr)
            self.assertIn(home, said[0])
            self.assertTrue(os.path.isfile(settings_file(s)))

    def test_a_home_that_does_not_exist_is_not_made(self):
        with Session(ZELVI) as s:
            home = os.path.join(s.tmp, "no-such-home")
            env = dict(s.env, HOME=home)
            del env["XDG_CONFIG_HOME"]
            del env["XDG_DATA_HOME"]
            code, stderr = start_and_exit(s, env=env)
            self.assertEqual(code, 0)
            self.assertFalse(os.path.lexists(home))
            said = [line for line in stderr.splitlines() if "it is not made" in line]
            self.assertEqual(len(said), 1, stderr)
            self.assertIn(home, said[0])


class ModesOfOurOwn(unittest.TestCase):
    def test_folders_and_files_get_their_modes_whatever_the_umask(self):
        with Session(ZELVI) as s:
            # Base folders that do not exist yet, below a folder that does.
            config = os.path.join(s.tmp, "fresh", "config")
            data = os.path.join(s.tmp, "fresh", "data")
            s.env.update(XDG_CONFIG_HOME=config, XDG_DATA_HOME=data)
            os.makedirs(os.path.join(s.tmp, "fresh"), mode=0o700)
            entry = data_path(s, "applications", APP_ID + ".desktop")
            for run in range(2):
                code, _ = start_and_exit(s, umask=0)
                self.assertEqual(code, 0)
                with self.subTest(run=run):
                    self.assertEqual(mode(config), 0o700)
                    self.assertEqual(mode(data), 0o700)
                    for folder in (os.path.dirname(settings_file(s)), data_path(s, "applications"),
                                   data_path(s, "dbus-1"), data_path(s, "dbus-1", "services"),
                                   data_path(s, "mime", "packages"),
                                   data_path(s, "icons", "hicolor", "32x32", "apps")):
                        self.assertEqual(mode(folder), 0o755, folder)
                    self.assertEqual(mode(entry), 0o644)
                    self.assertEqual(mode(data_path(s, "dbus-1", "services",
                                                    APP_ID + ".service")), 0o644)
                    self.assertEqual(mode(settings_file(s)), 0o600)
                # Made writable for all, content unchanged: the next start
                # takes that back.
                os.chmod(entry, 0o666)
                os.chmod(settings_file(s), 0o666)


if __name__ == "__main__":
    unittest.main()
