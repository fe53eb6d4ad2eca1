"""Builds the Python package with setuptools from a checkout of the tree:

    pip install --no-build-isolation --no-index ./python

The library's sources (../src) are compiled into the extension with the
rules of the CMake build (no fused multiply-add, no fast-math, C++17, hidden
symbols); BLAS and LAPACK come from the system. The CMake option
TESSARY_PYTHON builds the same package into the build tree."""

import glob
import os
import platform
import re

import numpy
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
INCLUDE = os.path.join(ROOT, "include")


def version():
    with open(os.path.join(INCLUDE, "tessary.h")) as f:
        text = f.read()
    parts = [re.search(rf"#define TESSARY_VERSION_{p} (\d+)", text).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


LIB_SOURCES = sorted(s for d in ("core", "engines", "int", "dist")
                     for s in glob.glob(os.path.join(ROOT, "src", d, "*.cpp")))
FP_FLAGS = ["-ffp-contract=off", "-fno-fast-math"]
if re.match(r"i[3-6]86$", platform.machine()):
    FP_FLAGS += ["-msse2", "-mfpmath=sse"]


class build_with_library(build_ext):
    """Compiles the library's C++ sources first, then the module with them."""

    def build_extension(self, ext):
        objects = self.compiler.compile(
            LIB_SOURCES, output_dir=self.build_temp,
            include_dirs=[INCLUDE, os.path.join(ROOT, "src")],
            extra_postargs=["-std=c++17", "-fvisibility=hidden", "-fvisibility-inlines-hidden",
                            "-O2"] + FP_FLAGS)
        ext.extra_objects = objects
        super().build_extension(ext)


setup(
    name="tessary",
    version=version(),
    description="Fast, reproducible random numbers: numpy bit generators and samplers",
    packages=["tessary"],
    ext_modules=[Extension(
        "tessary._tessary", ["src/_tessary.c"],
        include_dirs=[INCLUDE, numpy.get_include()],
        extra_compile_args=FP_FLAGS + ["-fvisibility=hidden"],
        libraries=["lapack", "blas", "stdc++", "m"])],
    cmdclass={"build_ext": build_with_library},
)
