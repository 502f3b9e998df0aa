"""The valgrind log checker on made-up logs: what it must fail and what it must let pass."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "valgrind_check.py")
SOURCE = os.path.dirname(os.path.dirname(HERE))
SUMMARY = "==1== ERROR SUMMARY: 1 errors from 1 contexts\n"
CASES = {
    # name: (log text, whether the checker must fail)
    "inside_memmove_called_from_our_code": ("""==1== Invalid read of size 8
==1==    at 0x4849A12: memmove (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==1==    by 0x10F0AB: zelvan::History::RecordCommand(std::string const&) ({SOURCE}/core/history.cpp:88)
==1==    by 0x10F1AB: main ({SOURCE}/app/linux/main.cpp:20)
==1== 
""" + SUMMARY, True),
    "in_our_code": ("""==1== Use of uninitialised value of size 8
==1==    at 0x10F0AB: zelvan::RowsModel::data(QModelIndex const&, int) const ({SOURCE}/ui/qt/rows_model.cpp:30)
==1== 
""" + SUMMARY, True),
    "inside_the_c_library_called_by_a_library": ("""==1== Syscall param writev(vector[...]) points to uninitialised byte(s)
==1==    at 0x6752E9D: __writev (./io/../sysdeps/unix/sysv/linux/writev.c:26)
==1==    by 0x56C8FBF: ??? (in /usr/lib/x86_64-linux-gnu/libxcb.so.1.1.0)
==1==    by 0x10F1AB: main ({SOURCE}/app/linux/main.cpp:20)
==1== 
""" + SUMMARY, False),
    "inside_a_standard_header_inlined_into_our_code": ("""==1== Invalid read of size 4
==1==    at 0x10F0AB: std::vector<int>::operator[](unsigned long) (/usr/include/c++/12/bits/stl_vector.h:1123)
==1==    by 0x10F0AB: zelvan::Rows::At(int) ({SOURCE}/core/suggestion_rows.cpp:50)
==1== 
""" + SUMMARY, True),
    "inside_a_library_called_from_main": ("""==1== Conditional jump or move depends on uninitialised value(s)
==1==    at 0x4849A12: FcConfigSubstitute (in /usr/lib/x86_64-linux-gnu/libfontconfig.so.1)
==1==    by 0x10F1AB: main ({SOURCE}/app/linux/main.cpp:20)
==1== 
""" + SUMMARY, False),
    "definite_leak_allocated_by_our_code": ("""==1== 16 bytes in 1 blocks are definitely lost in loss record 1 of 9
==1==    at 0x48407B4: operator new(unsigned long) (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==1==    by 0x10F0AB: zelvan::StartUp() ({SOURCE}/app/linux/main.cpp:44)
==1== 
""" + SUMMARY, True),
    "killed_before_the_summary": ("==1== Memcheck, a memory error detector\n==1== \n", True),
    "clean": ("==1== HEAP SUMMARY:\n==1== \n" + SUMMARY.replace("1 errors", "0 errors"),
              False),
}


class ValgrindCheckTest(unittest.TestCase):
    def test_cases(self):
        for name, (text, fails) in CASES.items():
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".log") as log:
                log.write(text.replace("{SOURCE}", SOURCE))
                log.flush()
                result = subprocess.run([sys.executable, CHECKER, log.name],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode != 0, fails, result.stdout)

    def test_no_log_at_all_fails(self):
        self.assertNotEqual(subprocess.run([sys.executable, CHECKER],
                                           capture_output=True).returncode, 0)


if __name__ == "__main__":
    unittest.main()
