"""tessary: fast, reproducible random numbers for numpy.

BitGenerator plugs tessary's engines into numpy.random.Generator; Generator
draws with tessary's own samplers under numpy's method names. Both give the
C library's numbers for the same engine, seed and request.
"""

from ._tessary import version as _version
from ._bitgen import ENGINES, BitGenerator
from ._generator import Generator, default_rng

__version__ = _version()
__all__ = ["ENGINES", "BitGenerator", "Generator", "default_rng"]
