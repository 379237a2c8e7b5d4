-- The registration requisites of a legal entity and the identity document of an individual
-- that the first page version of a registrar instruction shows beside a counterparty taken
-- from the contragents directory, and the names of the identity document kinds.
alter table contragents add column docum_type varchar(4);
alter table contragents add column docum_ser varchar(35);
alter table contragents add column docum_num varchar(35);
alter table contragents add column who_r_out varchar(255);
alter table contragents add column rat_o_date {datetime};
alter table contragents add column registr_num varchar(35);
alter table contragents add column incorporation_dat {datetime};
alter table contragents add column regist_dat {datetime};
alter table contragents add column regist_org varchar(255);

create table docum_types (
    docum_type  varchar(4) primary key,
    description varchar(120)
);
