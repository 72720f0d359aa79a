#!/usr/bin/env python3
"""The layer check passes on the real tree and fails, naming the file, the
line and the include, on trees that break the table."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'tools', 'check_layers.py')

TABLE = """\
1 toolkit   -
2 files     toolkit
3 state     files toolkit
4 menus     state files toolkit
4 quiz      state files toolkit
5 lesson    menus quiz state files toolkit
3 authoring files toolkit
6 apps/tool authoring files toolkit
"""


def run(root, table=None):
    args = [sys.executable, CHECK, '--root', root]
    if table:
        args += ['--table', table]
    return subprocess.run(args, capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def tree(self, files):
        d = tempfile.mkdtemp()
        for path, text in files.items():
            full = os.path.join(d, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        table = os.path.join(d, 'layers.txt')
        with open(table, 'w') as f:
            f.write(TABLE)
        return d, table

    def test_the_real_tree_keeps_to_its_table(self):
        r = run(ROOT)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_tree_that_keeps_to_the_table_passes(self):
        d, table = self.tree({
            'src/lesson/lesson.cpp': '#include "menus/menus.h"\n#include "state/state.h"\n#include <vector>\n',
            'src/menus/menus.h': '#include "state/state.h"\n#include "local.h"\n',
            'src/state/state.h': '#include "files/block.h"\n',
            'apps/tool/main.cpp': '#include "authoring/lint.h"\n',
        })
        r = run(d, table)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_each_broken_rule_is_named_with_its_file_and_line(self):
        cases = [
            # (file, text, what the report must say)
            ('src/state/state.h', '#include <string>\n#include "lesson/lesson.h"\n',
             'src/state/state.h:2: #include "lesson/lesson.h": state includes lesson, a layer above it'),
            ('src/files/block.h', '#include "state/state.h"\n',
             'src/files/block.h:1: #include "state/state.h": files includes state, a layer above it'),
            ('src/menus/menus.cpp', '#include "quiz/quiz.h"\n',
             'src/menus/menus.cpp:1: #include "quiz/quiz.h": menus includes its sibling quiz'),
            ('src/authoring/lint.cpp', '#include "state/state.h"\n',
             'src/authoring/lint.cpp:1: #include "state/state.h": authoring includes its sibling state'),
            ('apps/tool/main.cpp', '  #  include "lesson/lesson.h"\n',
             'apps/tool/main.cpp:1: #include "lesson/lesson.h": apps/tool may not include lesson'),
            ('src/newthing/x.cpp', '#include "toolkit/t.h"\n',
             'src/newthing/x.cpp: its folder has no row in the layer table'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                d, table = self.tree({path: text, 'src/toolkit/t.h': ''})
                r = run(d, table)
                self.assertEqual(r.returncode, 1)
                self.assertIn(expected, r.stderr)

    def test_a_table_row_naming_an_unknown_folder_is_refused(self):
        d, table = self.tree({})
        with open(table, 'a') as f:
            f.write('7 apps/other nowhere\n')
        r = run(d, table)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('nowhere', r.stderr)


if __name__ == '__main__':
    unittest.main()
