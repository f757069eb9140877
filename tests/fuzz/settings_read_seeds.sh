#!/usr/bin/env bash
# Seeds the settings file's fuzz corpus: the file every installer writes and a few of its variants.
# Usage: settings_read_seeds.sh CORPUS
set -euo pipefail
corpus=$1

header='<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
printf "$header"'<Plugin_Manager_Settings Important_Note:="x"\r\n                         CLAP_Path="C:\\Program Files\\Common Files\\CLAP" VST3_Path="C:\\Program Files\\Common Files\\VST3"\r\n                         AAX_Path="C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins"/>\r\n' > "$corpus/default"
printf '<Other AAX_Path="D:\\A" VST3_Path="e:/V" CLAP_Path="\\\\server\\C"><Child x="y"><!-- c --><![CDATA[<a>]]>t&amp;&#252;&#xFC;</Child></Other>' > "$corpus/variants"
# Nested as deep as the reader allows, so that one more level is a mutation away.
printf '<r>%.0s' $(seq 15) > "$corpus/deepest"; printf '<a x="1"/>' >> "$corpus/deepest"; printf '</r>%.0s' $(seq 15) >> "$corpus/deepest"
printf '<!DOCTYPE r [<!ENTITY p "C:\\X">]><r VST3_Path="&p;"><a><a><a/></a></a></r>' > "$corpus/declaration"
# Names the framework would take for home folders, a user that exists and one that does not (long enough
# to outgrow the prefix's path), and names Windows cannot hold or that climb above the drive.
printf '<r VST3_Path="C:\\~\\plugins" CLAP_Path="C:\\~root\\x" AAX_Path="C:\\~ro%s"/>' \
    "$(printf 'o%.0s' $(seq 60))t" > "$corpus/home-names"
printf '<r VST3_Path="C:\\..\\..\\up" CLAP_Path="C:\\ads:stream" AAX_Path="C:\\x\\CON"/>' > "$corpus/not-folders"
# Inputs kept from long runs of this target: its minimised corpus, and the bytes on which a parser of the
# framework's looped for good.
cp "$(dirname "$0")"/settings_corpus/* "$corpus/"
