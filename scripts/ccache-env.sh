# Sourced by build.sh and fuzz.sh, with $root set: how both builds use ccache.
# Each setting keeps a value already in the environment.
# Let clones in other folders share the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# Compiles that use a precompiled header are cached only with these.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# A miss in the default mode runs the preprocessor once more to hash its output
# (about a tenth more processor time on a cold cache, which is what CI meets);
# the depend mode hashes the compiler's own dependency list instead.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
# A compile that uses the precompiled header hashes its checksum file, written
# by the build beside it, instead of the whole header: most of what a cold
# cache costs each compile (see kelm_pch_checksum in cmake/Kelm.cmake).
export CCACHE_PCH_EXTSUM=${CCACHE_PCH_EXTSUM:-true}
