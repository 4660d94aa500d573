#!/usr/bin/env bash
# Checks that `vantrel --help` and man/vantrel.1 agree: every option the help prints (in the
# usage line and under "optional arguments:") is an item of the man page's OPTIONS section
# with the same value name, whose text starts with or contains the help text; and every
# item of OPTIONS is an option of the help.
#   man_matches_help.sh VANTREL MANPAGE
set -uo pipefail
vantrel="$1"; manpage="$2"
help="$("$vantrel" --help </dev/null)"; rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: $vantrel --help exited with $rc"; exit 1; }
[ -n "$help" ] || { echo "FAIL: $vantrel --help printed nothing"; exit 1; }

HELP="$help" perl -e '
  my ($manpage) = @ARGV;
  my @fail;
  sub norm { my $t = shift; $t =~ s/\s+/ /g; $t =~ s/^ | $//g; $t }

  # The help: usage options, then option invocations with their (wrapped) help texts.
  my $help = $ENV{HELP};
  my ($usage) = $help =~ /^(usage:.*?)(?:\n\n|\z)/s;
  my @usage = $usage =~ /\[(-[^\]]+)\]/g;
  my ($table) = $help =~ /\noptional arguments:\n(.*?)(?:\n\n|\z)/s;
  die "FAIL: no \"optional arguments:\" section in the help\n" unless defined $table;
  my (%help_text, @order, $current);
  for my $line (split /\n/, $table) {
    if ($line =~ /^  (-\S+(?:, --\S+)?(?: [A-Za-z]\w*)?)(?:  +(.*))?$/) {
      $current = $1; push @order, $current; $help_text{$current} = $2 // "";
    } elsif (defined $current && $line =~ /^\s+(\S.*)$/) {
      $help_text{$current} .= " $1";
    }
  }
  die "FAIL: no options found in the help\n" unless @order;
  my %in_table = map { (($_ =~ s/, --\S+//r) => 1) } @order;
  for my $u (@usage) {
    push @fail, "usage shows [$u], which the option list of the help lacks" unless $in_table{$u};
  }

  # The man page: the .TP items of OPTIONS, their tag line and their text.
  open my $fh, "<", $manpage or die "FAIL: cannot read $manpage\n";
  my @lines = <$fh>;
  my ($in, @items) = (0);
  for (@lines) {
    chomp;
    if (/^\.SH\s+(.*)/) { $in = ($1 eq "OPTIONS"); next; }
    next unless $in;
    if (/^\.TP/) { push @items, { tag => undef, text => "" }; next; }
    next unless @items;
    my $line = $_;
    next if $line =~ /^\.\\"/;
    $line =~ s/^\.(?:B|I|BR|BI|IB|RB|IR|RI)\s+//;   # font macros: keep their words
    $line =~ s/^\.\S+.*$//;                       # other requests carry no text
    $line =~ s/\\f[BIRP]//g; $line =~ s/\\-/-/g; $line =~ s/\\e/\\/g;
    $line =~ s/\\\(aq/\x27/g; $line =~ s/\\ / /g; $line =~ s/\\&//g;
    if (!defined $items[-1]{tag}) {
      # A tag line: its macro arguments are quoted or bare words, joined without blanks.
      my @args = $line =~ /"([^"]*)"|(\S+)/g;
      $items[-1]{tag} = norm(join "", grep { defined } @args);
    } else {
      $line =~ s/"//g if $_ =~ /^\./;
      $items[-1]{text} .= " $line";
    }
  }
  my %man = map { ($_->{tag} => norm($_->{text})) } @items;
  die "FAIL: no .TP items in the OPTIONS section of $manpage\n" unless %man;

  for my $opt (@order) {
    my $want = norm($help_text{$opt});
    if (!exists $man{$opt}) {
      push @fail, "help option \"$opt\" is not an item of OPTIONS in the man page";
    } elsif (index($man{$opt}, $want) < 0) {
      push @fail, "man page text for \"$opt\" lacks the help text \"$want\"";
    }
  }
  my %help_opts = map { ($_ => 1) } @order;
  for my $tag (sort keys %man) {
    push @fail, "man page item \"$tag\" is not an option of the help" unless $help_opts{$tag};
  }
  if (@fail) { print "FAIL: $_\n" for @fail; exit 1; }
  printf "man page and help agree on %d options\n", scalar @order;
' "$manpage"
