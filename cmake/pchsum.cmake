# cmake -DPCH=<precompiled header> -P pchsum.cmake: writes <PCH>.sum, the
# header's checksum, for ccache to hash instead of the header (see
# kelm_pch_checksum). Written beside and renamed, so that no compile meets half
# a checksum.
file(SHA256 ${PCH} sum)
file(WRITE ${PCH}.sum.part "${sum}\n")
file(RENAME ${PCH}.sum.part ${PCH}.sum)
