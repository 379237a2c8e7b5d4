-- The caption of each print form of a descriptor, shown when the user picks the active one.
alter table rpt_rel_od add column caption varchar(128);
