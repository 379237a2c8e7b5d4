-- The owner directory: the depositor's own register of its clients (owners of securities), from
-- which owner lists are filled and into which their new owners are written. An owner's identity
-- documents, phones and party codes are rows of the shared person tables with person_type 'DO'
-- and person_id its owner_list_id. Keys come from the counters named like the key fields.
create table rd_owner_list (
    owner_list_id    integer primary key,
    person_code      varchar(25),
    holder_code      varchar(12),
    person_type      varchar(4),
    state            varchar(1),
    name             varchar(255),
    short_name       varchar(254),
    ogrn             varchar(13),
    inn              varchar(12),
    iin              varchar(6),
    kpp              varchar(9),
    okved            varchar(8),
    okpo             varchar(10),
    gps              varchar(11),
    tax_category     varchar(10),
    nonresident_type varchar(10),
    birthday         {datetime},
    nationality      varchar(3),
    reg_country      varchar(3),
    reg_index        varchar(10),
    reg_address      varchar(254),
    receiver         varchar(254),
    post_country     varchar(3),
    post_index       varchar(10),
    post_address     varchar(254),
    e_mail           varchar(80),
    add_info         varchar(255),
    director_name    varchar(254),
    tm_own_type      varchar(4),
    tm_own_status    varchar(4),
    tm_tax_type      varchar(4),
    tm_pay_type      varchar(4),
    tm_acc_type      varchar(4),
    tm_corr_type     varchar(4),
    gendr_indicator  varchar(4)
);
create index rd_owner_list_code on rd_owner_list (person_code);

-- An owner's depo accounts and the documents of its tax exemptions on each.
create table rd_owner_account (
    owner_account_id   integer primary key,
    owner_list_id      integer,
    account_type       varchar(2),
    account_code       varchar(20),
    base_num           varchar(35),
    base_date          {datetime},
    object_name        varchar(120),
    authorizat_receipt varchar(1),
    transfer_income    varchar(1),
    tax_concession     varchar(1),
    tax_exemption      varchar(255),
    comment            varchar(120),
    add_info           varchar(255)
);
create index rd_owner_account_owner on rd_owner_account (owner_list_id);
create table rd_tax_exemption (
    tax_exemption_id   integer primary key,
    owner_account_id   integer,
    tax_exemption      varchar(4),
    tax_exemption_name varchar(60),
    comment            varchar(120)
);
create index rd_tax_exemption_account on rd_tax_exemption (owner_account_id);

-- An owner's bank requisites ('R' roubles, 'C' a foreign currency) and the depo accounts whose
-- income each of them receives.
create table rd_bank_prop (
    bank_prop_id       integer primary key,
    owner_list_id      integer,
    bank_prop_type     varchar(1),
    proper_cod         varchar(30),
    bank_name          varchar(120),
    bank_city          varchar(120),
    bank_bic           varchar(9),
    bank_corr          varchar(35),
    inn                varchar(12),
    kpp                varchar(9),
    pay_accoun         varchar(35),
    pay_name           varchar(160),
    addition           varchar(70),
    authorization_info varchar(120),
    currency_c         varchar(3),
    ow_acc             varchar(34),
    ow_swift           varchar(11),
    ow_acc_n1          varchar(35),
    ow_acc_n2          varchar(35),
    ow_addr1           varchar(35),
    ow_addr2           varchar(35),
    owner_inn          varchar(12),
    owner_iin          varchar(12),
    bank_acc_c         varchar(34),
    ow_b_swift         varchar(11),
    ow_bn_n1           varchar(35),
    ow_bn_n2           varchar(35),
    ow_bn_a1           varchar(35),
    ow_bn_a2           varchar(35),
    ow_b_bic           varchar(9),
    md_b_swift         varchar(11),
    md_bn_n1           varchar(35),
    md_bn_n2           varchar(35),
    md_bn_a1           varchar(35),
    md_bn_a2           varchar(35),
    md_b_bic           varchar(9),
    add_info           varchar(254)
);
create index rd_bank_prop_owner on rd_bank_prop (owner_list_id);
create table rd_bank_prop_acc (
    bank_prop_acc_id integer primary key,
    bank_prop_id     integer,
    account_type     varchar(2),
    account_code     varchar(20)
);
create index rd_bank_prop_acc_prop on rd_bank_prop_acc (bank_prop_id);
