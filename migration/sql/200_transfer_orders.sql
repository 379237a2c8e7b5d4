-- The transfer orders' body at its full width: the investor (loro_depon), the beneficiary's
-- account, section and code (ben_*), loro_depos, and every code at the width the pages allow.
alter table order10 alter column dep_acc_c type varchar(12);
alter table order10 alter column sec_c type varchar(17);
alter table order10 alter column loro_acc_c type varchar(12);
alter table order10 alter column loro_sec_c type varchar(17);
alter table order10 alter column cor_acc_c type varchar(12);
alter table order10 alter column cor_sec_c type varchar(17);
alter table order10 alter column garb type varchar(30);
alter table order10 alter column base_on type varchar(254);
alter table order10 alter column based_numb type varchar(16);
alter table order10 add column loro_depon varchar(12);
alter table order10 add column ben_acc_c varchar(12);
alter table order10 add column ben_sec_c varchar(17);
alter table order10 add column ben_code varchar(12);
alter table order10 add column loro_depos varchar(12);

-- Directories the transfer orders look up: the bases of a transfer, the service places and the
-- restrictions of a trading-system participant (servplace / status: one character each).
create table bases (
    base varchar(254) primary key
);
create table o_serv_place (
    servplace   varchar(1) primary key,
    description varchar(120)
);
create table o_status (
    status      varchar(1) primary key,
    description varchar(120)
);

-- The workstation's own participant code (system parameter OWN_CODE) and its own accounts of
-- type 'S', as the order pages look them up.
create view q_own_code as
select c.varvalue as own_code from control c
where c.systemid = 'SYS' and c.varname = 'OWN_CODE';
create view q_self_account_s as
select a.* from accounts a
where a.account_type = 'S'
  and a.person_code = (select own_code from q_own_code);
